// The filter, input, output and script-module samples loaded by the real program in
// automation mode: a movie read by the input sample, its picture changed by the filter
// sample, exported by the output sample; and a filter that faults is passed over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/ProgramRun.h"
#include "platform/os/FileTrust.h"

namespace fs = std::filesystem;
using TestSupport::ProgramRun;

namespace {

const fs::path kSamples = TARVOK2_SAMPLE_DIR;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

struct KindsRun {
    ProgramRun program;
    std::string trust;

    // Copies a sample into a folder of the data folder and, when trusted, records it with
    // its digest.
    void install(const std::string& sample, const std::string& folder, bool trusted = true)
    {
        const fs::path target = program.dataFolder() / folder / sample;
        fs::create_directories(target.parent_path());
        // Whatever the umask: a folder others can write would be refused.
        fs::permissions(target.parent_path(), fs::perms::owner_all);
        fs::copy_file(kSamples / sample, target, fs::copy_options::overwrite_existing);
        fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        if (trusted)
            trust += "[" + sample + "]\r\ntrust=1\r\nsha256=" + Platform::sha256OfFile(target.string()) + "\r\n";
    }

    // A 64 x 48 movie of the input sample on layer 0 and its sound on layer 1, frames 0 to
    // 29, each with the filter sample at half strength; exported with the output sample
    // until the program closes.
    std::string exportMovie(const fs::path& target)
    {
        const fs::path movie = program.root / "ramp.tsmp";
        program.writeFile(movie, "TSMP 64 48 30 30\n");
        const std::string project = "[project]\r\nversion=2001900\r\nfile=\r\ndisplay.scene=0\r\n"
                                    "[scene.0]\r\nscene=0\r\nvideo.width=64\r\nvideo.height=48\r\nvideo.rate=30\r\n"
                                    "video.scale=1\r\naudio.rate=48000\r\n"
                                    "[0]\r\nlayer=0\r\nframe=0,29\r\n"
                                    "[0.0]\r\neffect.name=動画ファイル\r\nファイル=" + movie.string() + "\r\n"
                                    "[0.1]\r\neffect.name=Sample Brightness\r\nStrength=50\r\n"
                                    "[0.2]\r\neffect.name=標準描画\r\n"
                                    "[1]\r\nlayer=1\r\nframe=0,29\r\n"
                                    "[1.0]\r\neffect.name=音声ファイル\r\nファイル=" + movie.string() + "\r\n"
                                    "[1.1]\r\neffect.name=Sample Brightness\r\nStrength=50\r\n"
                                    "[1.2]\r\neffect.name=音声再生\r\n";
        const fs::path projectPath = program.root / "p.tvp2";
        program.writeFile(projectPath, project);
        program.writeFile(program.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=1\r\n");
        if (!trust.empty())
            program.writeFile(program.dataFolder() / "module.ini", trust);
        program.environment.insert("TARVOK2_AUTOMATION_EXPORT", "Sample Raw Writer");
        program.environment.insert("TARVOK2_AUTOMATION_SAVE", QString::fromStdString(target.string()));
        program.start({QString::fromStdString(projectPath.string())});
        EXPECT_TRUE(program.waitForExit(120000)) << program.standardError();
        EXPECT_FALSE(program.crashed()) << program.standardError();
        EXPECT_EQ(program.exitCode(), 0) << program.standardError();
        return program.allLogText(program.dataFolder() / "Log");
    }
};

// Pixel (x, y) of frame 0 in the sample writer's file: B, G, R of bottom-up 64 x 48 rows.
struct Bgr {
    int b, g, r;
};
Bgr pixelOfFirstFrame(const std::string& file, int x, int y)
{
    const size_t at = 16 + size_t(47 - y) * 192 + size_t(x) * 3;
    if (file.size() < at + 3)
        return {-1, -1, -1};
    return {uint8_t(file[at]), uint8_t(file[at + 1]), uint8_t(file[at + 2])};
}

// The largest magnitude of the sound's first tenth of a second in the sample writer's file.
int peakOfSound(const std::string& file)
{
    const size_t at = 16 + 30 * 9216;
    int peak = 0;
    for (size_t i = 0; i < 4800 * 2 && at + i * 2 + 1 < file.size(); ++i) {
        const int16_t v = int16_t(uint8_t(file[at + i * 2]) | uint8_t(file[at + i * 2 + 1]) << 8);
        peak = std::max(peak, std::abs(int(v)));
    }
    return peak;
}

} // namespace

TEST(PluginKindsProgram, SamplesReadFilterAndWriteTheExport)
{
    KindsRun run;
    for (const char* sample :
        {"filter_sample.tvf2", "input_sample.tvi2", "output_sample.tvo2", "filter_bundle_sample.tvx2"})
        run.install(sample, "Plugin");
    run.install("module_sample.mod2", "Script");
    const fs::path target = run.program.root / "out.tvso";
    const std::string log = run.exportMovie(target);
    // A general plugin hands in the same filter's table; it becomes an effect as well.
    const fs::path bundle = run.program.dataFolder() / "Plugin" / "filter_bundle_sample.tvx2";
    for (const std::string& line : {"register common plugin [" + bundle.string() + "]",
             std::string("register filter plugin [Sample Brightness (bundled)]"),
             std::string("register effect [Sample Brightness (bundled)]")})
        EXPECT_TRUE(contains(log, line)) << line << "\n" << log;

    for (const char* line : {"register filter plugin [Sample Brightness]", "register effect [Sample Brightness]",
             "register input plugin [Sample Movie Reader]", "[Video] tsmp -> [Sample Movie Reader]",
             "register output plugin [Sample Raw Writer]", "register script module [module_sample]",
             "export file complete",
             // What the reader's table and each opened file declare, as the log at level 1 tells it.
             "[Plugin::ExternalInputPlugin::initializeExternalInputPlugin] [Sample Movie Reader] "
             "INPUT_PLUGIN_TABLE.flag=3 video=1 audio=1",
             "[Plugin::ExternalInputPlugin::ExternalInputFile::open] [Sample Movie Reader] "
             "INPUT_INFO.flag=3 video=1 audio=1 multitrack=0 time2frame=0"})
        EXPECT_TRUE(contains(log, line)) << line << "\n" << log;
    EXPECT_FALSE(contains(log, "スクリプト・プラグインの追加")) << log;

    // 16 header bytes, 30 frames of 64 x 48 x 3 bytes, one second of 16-bit stereo.
    ASSERT_TRUE(fs::exists(target)) << log;
    EXPECT_EQ(fs::file_size(target), 16u + 30u * 9216u + 48000u * 4u);
    // The ramp of the movie's first frame at half brightness: blue 250 / 2 near the right
    // edge, green 255 / 2 near the bottom, no red.
    const std::string file = run.program.readFile(target);
    const Bgr right = pixelOfFirstFrame(file, 62, 1);
    EXPECT_NEAR(right.b, 125, 3);
    EXPECT_NEAR(right.g, 3, 3);
    EXPECT_NEAR(right.r, 0, 3);
    const Bgr bottom = pixelOfFirstFrame(file, 1, 46);
    EXPECT_NEAR(bottom.g, 125, 3);
    // The sound: the sample reader's tone of amplitude 8000, halved by the filter.
    EXPECT_NEAR(peakOfSound(file), 4000, 200);
}

// A fault inside the filter's video function: one ERROR line that names the place, the
// module and the plugin, shown once, the plugin passed over, and the export still ends.
TEST(PluginKindsProgram, AFaultingFilterIsPassedOverAndTheExportEnds)
{
    KindsRun run;
    for (const char* sample : {"filter_sample.tvf2", "input_sample.tvi2", "output_sample.tvo2"})
        run.install(sample, "Plugin");
    run.program.environment.insert("TARVOK2_SAMPLE_CRASH", "proc");
    const fs::path target = run.program.root / "out.tvso";
    const std::string log = run.exportMovie(target);

    EXPECT_TRUE(contains(log, "table.func_proc_video() structured exception in "
                              "Plugin::FilterPluginEffect::filterVideo() [Code: ")) << log;
    EXPECT_TRUE(contains(log, "Module: filter_sample.tvf2 Plugin: Sample Brightness 1.0]")) << log;
    EXPECT_EQ(count(log, "structured exception in"), 1u) << log;
    EXPECT_TRUE(contains(log, "plugin disabled for this session [filter_sample.tvf2]")) << log;
    EXPECT_TRUE(contains(log, "disabled filter plugin skipped [Sample Brightness]")) << log;
    EXPECT_TRUE(contains(log, "export file complete")) << log;
    // The picture passed through unchanged.
    const Bgr right = pixelOfFirstFrame(run.program.readFile(target), 62, 1);
    EXPECT_NEAR(right.b, 250, 3);
}

TEST(PluginKindsProgram, UntrustedSamplesAreAskedAboutAndNotLoaded)
{
    KindsRun run;
    run.install("filter_sample.tvf2", "Plugin", false);
    run.install("input_sample.tvi2", "Plugin", false);
    run.install("output_sample.tvo2", "Plugin", false);
    run.install("module_sample.mod2", "Script", false);
    const std::string log = run.exportMovie(run.program.root / "out.tvso");
    EXPECT_EQ(count(log, "スクリプト・プラグインの追加"), 4u) << log;
    EXPECT_FALSE(contains(log, "LoadLibrary")) << log;
    EXPECT_FALSE(contains(log, "register filter plugin")) << log;
    EXPECT_FALSE(contains(log, "register script module")) << log;
    EXPECT_TRUE(contains(log, "export writer not found : Sample Raw Writer")) << log;
}
