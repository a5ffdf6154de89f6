// Every built-in filter of the blur, light, decoration, noise and quality families at its
// defaults (ぼかし also at 範囲 5, 50 and 250), and the clipping, colour, key and edge
// filters with what makes them work, on a 1920 x 1080 RGBA16F object, as frames per
// second, beside a memcpy of the same bytes and beside the nearest ffmpeg filter on the same
// picture in the same run (a 16-bit PNG decoded once and repeated by ffmpeg's loop filter,
// timed by -benchmark). Also reports whether the timed frames made any GPU allocation.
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

// Seconds per frame of an ffmpeg filter graph over the looped picture; 0 when ffmpeg or the
// filter is missing.
double ffmpegSeconds(const std::string& png, const std::string& graph, const std::string& folder)
{
    const std::string log = folder + "/ffmpeg.log";
    std::vector<std::string> args{"ffmpeg", "-hide_banner", "-nostdin", "-benchmark", "-i", png, "-filter_complex",
        "loop=loop=" + std::to_string(kFfmpegFrames - 1) + ":size=1:start=0,format=rgba64le," + graph, "-f", "null",
        "-"};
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
    return at == std::string::npos ? 0 : std::stod(text.substr(at + 6)) / kFfmpegFrames;
}

struct Row {
    const char* name;
    std::string section;  // the effect section, defaults unless given
    std::string ffmpeg;   // the nearest ffmpeg graph, or empty for the per-pixel filters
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

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TARVOK2_AUTOMATION", "1", 0);
    QApplication application(argc, argv);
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

    const size_t bytes = size_t(kWidth) * kHeight * 8;
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    const double copy = secondsPerRun([&] {
        std::memcpy(to.data(), from.data(), bytes);
        from[0] = to[bytes - 1];
    });

    const Row rows[] = {
        {"ぼかし", "", "boxblur=5:2"},
        {"ぼかし 範囲 5 (gblur)", "", "gblur=sigma=5"},
        {"ぼかし 範囲 50", "範囲=50\n", "boxblur=50:2"},
        {"ぼかし 範囲 250", "範囲=250\n", "boxblur=250:2"},
        {"方向ブラー", "", "dblur=angle=50:radius=20"},
        {"放射ブラー", "", "dblur=angle=0:radius=20"},
        {"閃光", "", "dblur=angle=0:radius=75"},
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
    // "colour" as the argument runs the clipping, colour, key and edge rows alone.
    const bool colourOnly = argc > 1 && std::string(argv[1]) == "colour";
    std::vector<Row> all;
    if (!colourOnly)
        all.assign(std::begin(rows), std::end(rows));
    for (Row& row : clipColourKeyRows())
        all.push_back(std::move(row));
    auto& direct3D = Media::Direct3DService::Get();
    std::printf("%-24s %9s %10s %12s %10s %s\n", "filter", "fps", "x memcpy", "ffmpeg fps", "x ffmpeg", "allocations");
    for (const Row& row : all) {
        std::string name = row.name;
        name = name.substr(0, name.find(' '));
        FilterHarness::Chain chain;
        chain.add("effect.name=" + name + "\n" + row.section);
        auto frame = [&] {
            auto out = chain.run(source->clone());
            direct3D.context().flush();
        };
        frame(); // warm-up: pipelines and pooled images are made here
        const uint64_t before = direct3D.device().allocationCount();
        const double seconds = secondsPerRun(frame);
        const uint64_t allocations = direct3D.device().allocationCount() - before;
        const double ffmpeg = row.ffmpeg.empty() ? 0 : ffmpegSeconds(pngPath, row.ffmpeg, folder);
        std::printf("%-24s %9.2f %10.3f %12s %10s %llu\n", row.name, 1.0 / seconds, copy / seconds,
            ffmpeg > 0 ? std::to_string(1.0 / ffmpeg).substr(0, 7).c_str() : "-",
            ffmpeg > 0 ? std::to_string(ffmpeg / seconds).substr(0, 6).c_str() : "-",
            static_cast<unsigned long long>(allocations));
        std::fflush(stdout);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
