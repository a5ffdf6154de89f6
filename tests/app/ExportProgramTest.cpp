// Exports through the real program in automation mode: the writer named in the
// environment runs once the project is open, the save dialog answers the given path, and
// the program closes when the export has ended.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <cstdio>
#include <sys/stat.h>
#include <filesystem>
#include <string>
#include <vector>
#include <algorithm>

#include "app/ProgramRun.h"
#include "app/ProjectText.h"
#include "platform/image/ImageFile.h"

namespace fs = std::filesystem;
using TestSupport::ProgramRun;

namespace {

// A 64 x 48, 30 fps, 48 kHz scene with one object on frames 0 to last.
std::string project(int last)
{
    return "[project]\r\nversion=2001900\r\nfile=\r\ndisplay.scene=0\r\n"
           "[scene.0]\r\nscene=0\r\nvideo.width=64\r\nvideo.height=48\r\nvideo.rate=30\r\n"
           "video.scale=1\r\naudio.rate=48000\r\ncursor.frame=3\r\n"
           "[0]\r\nlayer=0\r\nframe=0," + std::to_string(last) +
           "\r\n[0.0]\r\neffect.name=図形\r\n[0.1]\r\neffect.name=標準描画\r\n";
}

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// Runs the program on the project with the writer and the answer of the save dialog.
std::string exportWith(ProgramRun& program, const char* writer, const fs::path& target, int last = 9,
    const std::string& projectText = {})
{
    program.writeFile(program.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    const fs::path projectPath = program.root / "p.tvp2";
    program.writeFile(projectPath, projectText.empty() ? project(last) : projectText);
    program.environment.insert("TARVOK2_AUTOMATION_EXPORT", QString::fromUtf8(writer));
    program.environment.insert("TARVOK2_AUTOMATION_SAVE", QString::fromStdString(target.string()));
    program.start({QString::fromStdString(projectPath.string())});
    EXPECT_TRUE(program.waitForExit(120000)) << program.standardError();
    EXPECT_EQ(program.exitCode(), 0) << program.standardError();
    return program.allLogText(program.dataFolder() / "Log");
}

std::string md5Of(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5).toHex().toStdString();
}

} // namespace

// The pictures of an export stay what they were when the path from the render to the file
// was made faster: a translucent blurred figure (edges of every coverage) and a tone, three
// frames, as an AVI file (its bytes) and as numbered PNG files with transparency (their
// decoded pixels: the numbered files are compressed for speed since).
TEST(ExportProgram, ExportsKeepTheirBytes)
{
    const auto scene = [](const fs::path& tone) {
        return TestSupport::sceneHeader(96, 64)
            + TestSupport::object(0, 0, 0, 2,
                {"図形\nサイズ=50\n色=ff8040", "標準描画\nX=-7\n透明度=30.00", "ぼかし\n範囲=8"})
            + TestSupport::object(1, 1, 0, 2, {"音声ファイル\nファイル=" + tone.string(), "音声再生"});
    };
    {
        ProgramRun program;
        TestSupport::writeSine(program.root / "tone.wav", 1);
        const fs::path target = program.root / "o.avi";
        const std::string log = exportWith(program, "AVIファイル出力", target, 2, scene(program.root / "tone.wav"));
        ASSERT_NE(log.find("export file complete"), std::string::npos) << log;
        EXPECT_EQ(md5Of(program.readFile(target)), "c82839425a2fed244cc38725b7d4adcf");
    }
    ProgramRun program;
    TestSupport::writeSine(program.root / "tone.wav", 1);
    fs::create_directories(program.root / "shots");
    const std::string log = exportWith(program, "連番ファイル出力", program.root / "shots" / "shot.png", 2,
        scene(program.root / "tone.wav"));
    ASSERT_NE(log.find("export file complete"), std::string::npos) << log;
    for (int i = 0; i < 3; ++i) {
        const auto picture = Platform::ImageFile::read((program.root / "shots" / ("shot" + std::to_string(i) + ".png")).string());
        ASSERT_EQ(picture.width, 96);
        ASSERT_EQ(picture.height, 64);
        EXPECT_EQ(md5Of(std::string(picture.rgba.begin(), picture.rgba.end())), "fafb3fb38b10c55964de85346c704e15") << "frame " << i;
    }
}

// Frames that draw what the frame before drew are drawn once and handed out again; a frame
// that draws anything else is drawn: a still red figure, and from frame 3 a blue one beside it,
// written as numbered files.
TEST(ExportProgram, AStillFrameServesOnlyTheFramesThatDrawTheSame)
{
    ProgramRun program;
    fs::create_directories(program.root / "shots");
    const std::string scene = TestSupport::sceneHeader(64, 48)
        + TestSupport::object(0, 0, 0, 5, {"図形\nサイズ=16\n色=ff0000", "標準描画\nX=-16"})
        + TestSupport::object(1, 1, 3, 5, {"図形\nサイズ=16\n色=0000ff", "標準描画\nX=16"});
    const std::string log = exportWith(program, "連番ファイル出力", program.root / "shots" / "shot.png", 5, scene);
    ASSERT_NE(log.find("export file complete"), std::string::npos) << log;
    for (int i = 0; i < 6; ++i) {
        const auto picture = Platform::ImageFile::read((program.root / "shots" / ("shot" + std::to_string(i) + ".png")).string());
        ASSERT_EQ(picture.width, 64) << i;
        auto pixel = [&](int x, int y) {
            const uint8_t* p = picture.rgba.data() + (size_t(y) * 64 + size_t(x)) * 4;
            return std::vector<int>{p[0], p[1], p[2], p[3]};
        };
        EXPECT_EQ(pixel(16, 24), (std::vector<int>{255, 0, 0, 255})) << "frame " << i;
        EXPECT_EQ(pixel(48, 24), i < 3 ? (std::vector<int>{0, 0, 0, 0}) : (std::vector<int>{0, 0, 255, 255}))
            << "frame " << i;
    }
}

TEST(ExportProgram, AviFileOutputWritesAFileTheToolsAccept)
{
    ProgramRun program;
    const fs::path target = program.root / "o.avi";
    const std::string log = exportWith(program, "AVIファイル出力", target);
    const size_t avi = log.find("register output plugin [AVIファイル出力]");
    const size_t png = log.find("register output plugin [PNGファイル出力]");
    const size_t jpeg = log.find("register output plugin [JPEGファイル出力]");
    const size_t numbered = log.find("register output plugin [連番ファイル出力]");
    EXPECT_TRUE(avi < png && png < jpeg && jpeg < numbered && numbered != std::string::npos) << log;
    EXPECT_NE(log.find("save file dialog [AVIファイル出力]"), std::string::npos) << log;
    EXPECT_NE(log.find("export file start : " + target.string()), std::string::npos) << log;
    EXPECT_NE(log.find("export file complete"), std::string::npos) << log;
    EXPECT_EQ(log.find("export file failed"), std::string::npos) << log;
    const std::string q = "'" + target.string() + "'";
    EXPECT_EQ(run("ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=codec_name,r_frame_rate,"
                  "nb_read_packets -of csv=p=0 " + q + " 2>&1"),
        "rawvideo,30/1,10\n");
    EXPECT_EQ(run("ffmpeg -v error -i " + q + " -f null - 2>&1"), "");
    EXPECT_EQ(fs::file_size(target), 160744u);
}

TEST(ExportProgram, PngFileOutputWritesTheCursorFrameWithAlpha)
{
    ProgramRun program;
    const fs::path target = program.root / "still.png";
    const std::string log = exportWith(program, "PNGファイル出力", target);
    EXPECT_NE(log.find("export file complete"), std::string::npos) << log;
    const std::string bytes = program.readFile(target);
    ASSERT_GT(bytes.size(), 25u);
    EXPECT_EQ(uint8_t(bytes[25]), 6); // colour type: RGBA
}

// Still and numbered pictures, PNG and JPEG, say 72 dots per inch.
TEST(ExportProgram, PicturesAreWrittenAt72DotsPerInch)
{
    const struct {
        const char* writer;
        const char* target;
        const char* written;
    } cases[] = {
        {"PNGファイル出力", "still.png", "still.png"},
        {"JPEGファイル出力", "still.jpg", "still.jpg"},
        {"連番ファイル出力", "shot.png", "shot0.png"},
    };
    for (const auto& c : cases) {
        ProgramRun program;
        const std::string log = exportWith(program, c.writer, program.root / c.target, 1);
        EXPECT_NE(log.find("export file complete"), std::string::npos) << c.writer << "\n" << log;
        const QImage picture(QString::fromStdString((program.root / c.written).string()));
        ASSERT_FALSE(picture.isNull()) << c.written;
        // 72 / 0.0254 a metre; JPEG keeps whole dots an inch, read back rounded down.
        EXPECT_NEAR(picture.dotsPerMeterX(), 2835, 1) << c.writer;
        EXPECT_NEAR(picture.dotsPerMeterY(), 2835, 1) << c.writer;
    }
}

TEST(ExportProgram, NumberedOutputOf250FramesCountsFromZero)
{
    ProgramRun program;
    fs::create_directories(program.root / "shots");
    const std::string log = exportWith(program, "連番ファイル出力", program.root / "shots" / "shot.png", 249);
    EXPECT_NE(log.find("export file complete"), std::string::npos) << log;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(program.root / "shots"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 250u);
    EXPECT_EQ(names.front(), "shot000.png");
    EXPECT_EQ(names.back(), "shot249.png");
}

TEST(ExportProgram, AFailedSaveIsReportedAsFailed)
{
    ProgramRun program;
    const fs::path target = program.root / "missing-folder" / "o.avi";
    const std::string log = exportWith(program, "AVIファイル出力", target);
    EXPECT_NE(log.find("export file start : " + target.string()), std::string::npos) << log;
    EXPECT_NE(log.find("[WARN] [Plugin::OutputService::outputFileEnd] export file failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("export file complete"), std::string::npos) << log;
    EXPECT_EQ(log.find("ファイル出力が完了しました"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(program.root / "missing-folder"));
}

// The media libraries open on their own thread once the window is up; a movie the project
// of the command line shows is read at once and waits for them: its frames are exported.
TEST(ExportProgram, AMovieReadRightAfterStartUpIsDecoded)
{
    ProgramRun program;
    const fs::path movie = program.root / "blue.avi";
    const std::string made = run("ffmpeg -v error -f lavfi -i color=c=0x3060c0:size=96x64:rate=30 -frames:v 3 "
                                 "-c:v mjpeg -q:v 2 -f avi '" + movie.string() + "' 2>&1");
    ASSERT_TRUE(fs::exists(movie)) << "no movie made: " << made;
    fs::create_directories(program.root / "shots");
    const std::string log = exportWith(program, "連番ファイル出力", program.root / "shots" / "shot.png", 2,
        TestSupport::sceneHeader(96, 64)
            + TestSupport::object(0, 0, 0, 2, {"動画ファイル\nファイル=" + movie.string(), "標準描画"}));
    ASSERT_NE(log.find("export file complete"), std::string::npos) << log;
    for (int i = 0; i < 3; ++i) {
        const auto picture = Platform::ImageFile::read((program.root / "shots" / ("shot" + std::to_string(i) + ".png")).string());
        ASSERT_EQ(picture.width, 96);
        ASSERT_EQ(picture.height, 64);
        const size_t middle = (size_t(32) * 96 + 48) * 4;
        const int expected[4] = {0x30, 0x60, 0xc0, 255};
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(int(picture.rgba[middle + c]), expected[c], 6) << "frame " << i << " channel " << c;
    }
}

// Names up to the system's limit of 255 bytes: the temporary file written beside the target
// and renamed over it at the end was 22 bytes longer than the name, and could not be made
// ("File name too long"), for an export as for a project.
TEST(ExportProgram, NamesUpToTheSystemsLimitAreExportedAndSaved)
{
    {
        ProgramRun program;
        const fs::path target = program.root / (std::string(251, 'n') + ".avi");
        const std::string log = exportWith(program, "AVIファイル出力", target);
        EXPECT_NE(log.find("export file complete"), std::string::npos) << log;
        std::error_code error;
        EXPECT_EQ(fs::file_size(target, error), 160744u) << error.message();
    }
    ProgramRun program;
    // 83 characters of three bytes each and the extension: 254 bytes, cut between two
    // characters for the temporary's name.
    std::string stem;
    for (int i = 0; i < 83; ++i)
        stem += "映";
    const fs::path saved = program.root / (stem + ".tvp2");
    program.writeFile(saved, project(9));
    const std::string log = program.runSteps(R"([{"menu": ["ファイル", "プロジェクトを保存"]}])", {}, saved);
    EXPECT_EQ(log.find("プロジェクトの保存に失敗しました"), std::string::npos) << log;
    EXPECT_NE(program.readFile(saved).find("\r\nfile=" + saved.string() + "\r\n"), std::string::npos);
    // No temporary file is left beside it.
    for (const auto& entry : fs::directory_iterator(program.root))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
}

// A target that is no file: into a folder the whole export was rendered and written, to be
// refused by the rename at its end; a FIFO was replaced by a file, taken from whoever reads
// it. Both are refused as the export starts, with the reason, and stay as they were.
TEST(ExportProgram, AFolderOrAFifoAsTargetIsRefusedWhenTheExportStarts)
{
    const struct {
        const char* writer;
        const char* chosen;
        const char* refused; // the file of the export that is no file
        bool fifo;
    } cases[] = {
        {"AVIファイル出力", "folder.avi", "folder.avi", false},
        {"AVIファイル出力", "pipe.avi", "pipe.avi", true},
        {"PNGファイル出力", "pipe.png", "pipe.png", true},
        {"連番ファイル出力", "shot.png", "shot03.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        ProgramRun program;
        const fs::path refused = program.root / c.refused;
        if (c.fifo)
            ASSERT_EQ(::mkfifo(refused.c_str(), 0600), 0);
        else
            fs::create_directory(refused);
        const std::string log = exportWith(program, c.writer, program.root / c.chosen);
        EXPECT_NE(log.find("failed to open file."), std::string::npos) << log;
        EXPECT_NE(log.find(refused.string() + " (it is " + (c.fifo ? "a FIFO" : "a folder") + ", not a file)"),
            std::string::npos)
            << log;
        EXPECT_EQ(log.find("export file start"), std::string::npos) << log;
        EXPECT_EQ(c.fifo, fs::is_fifo(refused));
        EXPECT_EQ(!c.fifo, fs::is_directory(refused));
        for (const auto& entry : fs::directory_iterator(program.root))
            EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
    }
}
