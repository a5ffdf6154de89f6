// Every built-in filter of the blur, light, decoration, noise and quality families at its
// defaults (ぼかし also at 範囲 5, 50 and 250), the clipping, colour, key and edge filters
// with what makes them work, and the transform and placement filters, on a 1920 x 1080
// RGBA16F object, as frames per second, beside a memcpy of the same bytes and beside the
// nearest ffmpeg filter on the same picture in the same run (a 16-bit PNG decoded once and
// repeated by ffmpeg's loop filter, timed by -benchmark). Also reports whether the timed frames made any GPU allocation. The
// sound filters run over 60 s of 48 kHz stereo beside ffmpeg's volume, afade and pan.
// Arguments name the tables to run ("filters", "colour", "transforms", "sound"); none runs
// them all. Any other argument keeps only the rows whose name begins with it (a profile of
// one filter: bench_filter filters 色ずれ).
// A frame here is a GPU copy of the object (the input every filter consumes) plus the body.
#include <QApplication>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "FilterHarness.h"
#include "media/Direct3DService.h"

extern char** environ;

namespace {

constexpr uint32_t kWidth = 1920, kHeight = 1080;
constexpr int kFfmpegFrames = 12;

double secondsPerRun(const std::function<void()>& run)
{
    using Clock = std::chrono::steady_clock;
    int count = 0;
    const auto start = Clock::now();
    auto now = start;
    while (count < 3 || now - start < std::chrono::milliseconds(800)) {
        run();
        ++count;
        now = Clock::now();
    }
    return std::chrono::duration<double>(now - start).count() / count;
}

// Seconds a memcpy of the bytes takes (the anchor every figure is set beside).
double memcpySeconds(size_t bytes)
{
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    return secondsPerRun([&] {
        std::memcpy(to.data(), from.data(), bytes);
        from[0] = to[bytes - 1];
    });
}

// The real time ffmpeg reports (-benchmark) for a run with the arguments after its input
// options; 0 when ffmpeg or a filter is missing.
double ffmpegRealSeconds(const std::vector<std::string>& tail, const std::string& folder)
{
    const std::string log = folder + "/ffmpeg.log";
    std::vector<std::string> args{"ffmpeg", "-hide_banner", "-nostdin", "-benchmark"};
    args.insert(args.end(), tail.begin(), tail.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ) == 0)
        ::waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0)
        return 0;
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.rfind("rtime=");
    return at == std::string::npos ? 0 : std::stod(text.substr(at + 6));
}

// Seconds per frame of an ffmpeg filter graph over the looped picture; 0 when ffmpeg or the
// filter is missing.
double ffmpegSeconds(const std::string& png, const std::string& graph, const std::string& folder)
{
    return ffmpegRealSeconds({"-i", png, "-filter_complex",
                                 "loop=loop=" + std::to_string(kFfmpegFrames - 1) + ":size=1:start=0,format=rgba64le,"
                                     + graph,
                                 "-f", "null", "-"},
               folder)
        / kFfmpegFrames;
}

struct Row {
    const char* name;
    std::string section;  // the effect section, defaults unless given
    std::string ffmpeg;   // the nearest ffmpeg graph, or empty for the per-pixel filters
    // Output bytes per source byte when the filter writes more than it reads; the row then
    // also shows its speed beside memcpy of the output.
    int outputFactor = 0;
};

// The clipping, colour-adjustment, key and edge filters, the keys with a key colour set so
// they do their work.
std::vector<Row> clipColourKeyRows()
{
    // ffmpeg's gradient source blended onto the picture, as グラデーション draws its own.
    const std::string gradient = "null[a];gradients=s=1920x1080:c0=white:c1=black:type=linear,format=rgba64le[g];"
                                 "[a][g]blend=all_mode=multiply:shortest=1";
    return {
        {"色調補正 (eq)", "明るさ=110\nコントラスト=120\n", "eq=brightness=0.1:contrast=1.2"},
        {"色調補正 色相 (hue)", "色相=30\n彩度=120\n", "hue=h=30:s=1.2"},
        {"単色化", "", "monochrome"},
        {"グラデーション", "合成モード=乗算\n", gradient},
        {"特定色域変換", "変換前の色=00ff00\n変換後の色=ff0000\n", "huesaturation=hue=30:colors=g"},
        {"クロマキー", "基準色=00ff00\n", "chromakey=color=green:similarity=0.1"},
        {"カラーキー", "基準色=0000ff\n", "colorkey=color=blue:similarity=0.1"},
        {"ルミナンスキー", "", "lumakey=threshold=0.5:tolerance=0.125"},
        {"エッジ抽出", "", "edgedetect"},
        {"クリッピング", "上=100\n下=100\n左=200\n右=200\n", "crop=1520:880:200:100"},
    };
}

// One frame of a chain on a copy of the source, waited for.
double chainSecondsPerFrame(FilterHarness::Chain& chain, const Media::ResourceBuffer& source, uint64_t& allocations)
{
    auto& direct3D = Media::Direct3DService::Get();
    auto frame = [&] {
        auto out = chain.run(source.clone());
        direct3D.context().flush();
    };
    frame(); // warm-up: pipelines and pooled images are made here
    const uint64_t before = direct3D.device().allocationCount();
    const double seconds = secondsPerRun(frame);
    allocations = direct3D.device().allocationCount() - before;
    return seconds;
}

std::string ratioText(double ours, double theirs)
{
    return theirs > 0 ? std::to_string(theirs / ours).substr(0, 6) : "-";
}

// One line per filter: frames a second, beside memcpy of the picture and the ffmpeg graph
// (when it has one), and the GPU allocations of the timed frames.
// The row names given on the command line; none keeps every row.
QStringList rowNames;

bool rowWanted(const char* name)
{
    if (rowNames.isEmpty())
        return true;
    const QString text = QString::fromUtf8(name);
    for (const QString& wanted : rowNames)
        if (text.startsWith(wanted))
            return true;
    return false;
}

void benchRows(std::span<const Row> rows, const Media::ResourceBuffer& source, const std::string& pngPath,
    const std::string& folder, double copy)
{
    for (const Row& row : rows) {
        if (!rowWanted(row.name))
            continue;
        std::string name = row.name;
        name = name.substr(0, name.find(' '));
        FilterHarness::Chain chain;
        chain.add("effect.name=" + name + "\n" + row.section);
        uint64_t allocations = 0;
        const double seconds = chainSecondsPerFrame(chain, source, allocations);
        const double ffmpeg = row.ffmpeg.empty() ? 0 : ffmpegSeconds(pngPath, row.ffmpeg, folder);
        std::printf("%-24s %9.2f %10.3f %12s %10s %llu", row.name, 1.0 / seconds, copy / seconds,
            ffmpeg > 0 ? std::to_string(1.0 / ffmpeg).substr(0, 7).c_str() : "-", ratioText(seconds, ffmpeg).c_str(),
            static_cast<unsigned long long>(allocations));
        if (row.outputFactor > 0) {
            const double outputCopy
                = memcpySeconds(size_t(source.getWidth()) * source.getHeight() * 8 * size_t(row.outputFactor));
            std::printf("  (%.3f x memcpy of the %dx larger output)", outputCopy / seconds, row.outputFactor);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
}

// The transform and placement filters: the per-pixel ones beside memcpy of the picture and
// their ffmpeg pair, 画像ループ beside memcpy of its output, オブジェクト分割 as milliseconds a
// frame (every tile drawn into the frame).
void benchTransforms(const Media::ResourceBuffer& source, const std::string& pngPath, const std::string& folder,
    double copy)
{
    const Row rows[] = {
        {"反転", "輝度反転=1\n", "negate"},
        {"領域拡張", "上=20\n下=20\n左=20\n右=20\n", "pad=w=iw+40:h=ih+40:x=20:y=20"},
        {"ディスプレイスメントマップ", "変形X=50\nサイズ=800\n", "split=3[a][b][c];[a][b][c]displace"},
        {"リサイズ 50% (area)", "拡大率=50\n", "scale=960:540:flags=area"},
        {"リサイズ 200% (neighbor)", "拡大率=200\n補間なし=1\n", "scale=3840:2160:flags=neighbor", 4},
    };
    benchRows(rows, source, pngPath, folder, copy);

    // 画像ループ 2 x 2 writes four pictures' bytes.
    if (rowWanted("画像ループ 2x2")) {
        const double loopCopy = memcpySeconds(size_t(source.getWidth()) * source.getHeight() * 8 * 4);
        FilterHarness::Chain chain;
        chain.add("effect.name=画像ループ\n横回数=2\n縦回数=2\n");
        uint64_t allocations = 0;
        const double seconds = chainSecondsPerFrame(chain, source, allocations);
        std::printf("%-24s %9.2f %10.3f %12s %10s %llu  (memcpy of the 2 x 2 output)\n", "画像ループ 2x2", 1.0 / seconds,
            loopCopy / seconds, "-", "-", static_cast<unsigned long long>(allocations));
    }
    // The body alone (every tile cut and handed to the output, which records it), then with
    // the output drawing each tile into the frame.
    for (bool drawn : {false, true})
        for (int divisions : {10, 100}) {
            if (!rowWanted("オブジェクト分割"))
                break;
            FilterHarness::Chain chain;
            chain.setDrawingsDrawn(drawn);
            chain.add("effect.name=オブジェクト分割\n横分割数=" + std::to_string(divisions) + "\n縦分割数="
                + std::to_string(divisions));
            uint64_t allocations = 0;
            const double seconds = chainSecondsPerFrame(chain, source, allocations);
            std::printf("%-24s %9.2f ms a frame (%d tiles%s), allocations %llu\n",
                ("オブジェクト分割 " + std::to_string(divisions) + "x" + std::to_string(divisions)).c_str(),
                seconds * 1000, divisions * divisions, drawn ? ", each drawn" : ", body",
                static_cast<unsigned long long>(allocations));
            std::fflush(stdout);
        }
}

// The sound filters over 60 seconds of 48 kHz stereo float, one frame's block at a time,
// beside ffmpeg's volume, afade and pan over the same length.
void benchSound(const std::string& folder)
{
    constexpr int kRate = 48000, kSeconds = 60;
    std::vector<float> samples(size_t(kRate) * kSeconds * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float((i * 7919) % 2001) / 1000.0f - 1.0f;
    const struct {
        const char* name;
        const char* section;
        const char* ffmpeg;
    } rows[] = {
        {"音量調整", "音量=50\n左右=30\n", "volume=0.5"},
        {"音量フェード", "イン=10\nアウト=10\n", "afade=t=in:d=10,afade=t=out:st=50:d=10"},
        {"モノラル化", "比率=30\n", "pan=stereo|c0=0.7*c0+c1|c1=0.7*c0+c1"},
    };
    std::printf("\n%-24s %12s %12s %10s\n", "sound (60 s stereo)", "seconds", "ffmpeg s", "x ffmpeg");
    for (const auto& row : rows) {
        FilterHarness::Chain chain;
        chain.setLength(kSeconds * 30 + 1);
        chain.add(std::string("effect.name=") + row.name + "\n" + row.section);
        const double seconds = secondsPerRun([&] { chain.runAudio(samples, kRate); });
        const double ffmpeg = ffmpegRealSeconds({"-f", "lavfi", "-i",
                                                    "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(kSeconds),
                                                    "-af", std::string("aformat=sample_fmts=flt:channel_layouts=stereo,") + row.ffmpeg,
                                                    "-f", "null", "-"},
            folder);
        std::printf("%-24s %12.4f %12.4f %10s\n", row.name, seconds, ffmpeg, ratioText(seconds, ffmpeg).c_str());
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TARVOK2_AUTOMATION", "1", 0);
    QApplication application(argc, argv);
    const QStringList tableNames{"filters", "colour", "transforms", "sound"};
    QStringList tables;
    for (const QString& argument : application.arguments().mid(1))
        (tableNames.contains(argument) ? tables : rowNames).push_back(argument);
    auto wanted = [&](const char* table) { return tables.isEmpty() || tables.contains(table); };
    FilterHarness::Services services;
    // One folder per run: runs side by side must not remove each other's picture.
    const std::string folder
        = (std::filesystem::temp_directory_path() / ("tarvok2-filter-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);

    FilterHarness::Picture picture(kWidth, kHeight);
    QImage png(int(kWidth), int(kHeight), QImage::Format_RGBA64);
    for (uint32_t y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(png.scanLine(int(y)));
        for (uint32_t x = 0; x < kWidth; ++x) {
            const float r = float(x) / kWidth, g = float(y) / kHeight, b = float((x * 7 + y * 13) % 256) / 255;
            const float a = (x / 64 + y / 64) % 5 == 0 ? 0.5f : 1.0f;
            picture.at(x, y) = {r * a, g * a, b * a, a};
            const float straight[4] = {r, g, b, a};
            for (int c = 0; c < 4; ++c)
                row[x * 4 + c] = uint16_t(straight[c] * 65535.0f + 0.5f);
        }
    }
    const std::string pngPath = folder + "/bench.png";
    png.save(QString::fromStdString(pngPath), "PNG");
    const auto source = FilterHarness::upload(picture);

    const double copy = memcpySeconds(size_t(kWidth) * kHeight * 8);

    const Row rows[] = {
        {"ぼかし", "", "boxblur=5:2"},
        {"ぼかし 範囲 5 (gblur)", "", "gblur=sigma=5"},
        {"ぼかし 範囲 50", "範囲=50\n", "boxblur=50:2"},
        {"ぼかし 範囲 250", "範囲=250\n", "boxblur=250:2"},
        {"方向ブラー", "", "dblur=angle=50:radius=20"},
        {"放射ブラー", "", "dblur=angle=0:radius=20"},
        {"閃光", "", "dblur=angle=0:radius=75"},
        // 閃光 at its defaults writes a picture 4 times as wide and high as its object; the
        // same pair on a picture of that size (the object in the middle of a transparent pad).
        {"閃光 (16x output)", "", "pad=7680:4320:2880:1620,dblur=angle=0:radius=75", 16},
        {"レンズブラー", "", "gblur=sigma=5"},
        {"グロー", "", "split[a][b];[b]gblur=sigma=25[c];[a][c]blend=all_mode=addition"},
        {"発光", "", "split[a][b];[b]gblur=sigma=125[c];[a][c]blend=all_mode=addition"},
        {"拡散光", "", "split[a][b];[b]gblur=sigma=6[c];[a][c]blend=all_mode=screen"},
        {"ドロップシャドウ", "", "split[a][b];[b]gblur=sigma=5[c];[c][a]overlay=x=-40:y=24"},
        {"ライト", "", "split[a][b];[b]boxblur=25:1[c];[a][c]blend=all_mode=addition"},
        {"縁取り", "", "split[a][b];[b]crop=11:11:0:0[s];[a][s]morpho=dilate"},
        {"シャープ", "", "unsharp=11:11:0.5"},
        {"ノイズ除去", "", "smartblur=lr=2:ls=1"},
        {"ノイズ", "", "noise=alls=20"},
        {"モザイク", "", "pixelize=width=12:height=12"},
        {"色ずれ", "", "rgbashift=rh=5:bh=-5"},
        {"凸エッジ", "", "convolution=0m='0 -1 0 -1 5 -1 0 -1 0'"},
        {"枠線", "", "pad=w=iw+20:h=ih+20:x=10:y=10,drawbox=t=10:c=white"},
        {"インターレース解除", "", "yadif"},
        {"境界ぼかし", "", ""},
    };
    std::printf("%-24s %9s %10s %12s %10s %s\n", "filter", "fps", "x memcpy", "ffmpeg fps", "x ffmpeg", "allocations");
    if (wanted("filters"))
        benchRows(rows, *source, pngPath, folder, copy);
    if (wanted("colour")) {
        const std::vector<Row> colourRows = clipColourKeyRows();
        benchRows(colourRows, *source, pngPath, folder, copy);
    }
    if (wanted("transforms"))
        benchTransforms(*source, pngPath, folder, copy);
    if (wanted("sound"))
        benchSound(folder);
    std::filesystem::remove_all(folder);
    return 0;
}
