// Camera scopes through the real program's render engine at 1920 x 1080, each frame rendered
// into the working format and read back, beside a memcpy of the frame's bytes in the same
// run: a plain camera frame (one square, no lights), a lit frame (one square under a
// shadowing parallel light) and a busy frame (50 squares at different depths, a shadowing
// parallel light and a light bloom; goal: under 100 ms).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>
#include <ctime>
#include <unistd.h>

#include "app/Startup.h"
#include "edit/EditService.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "platform/ui/MainThread.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/Text.h"
#include "window/WindowService.h"

#include "app/ProjectText.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kWarmUp = 2;
constexpr int kTimed = 5;

struct Case {
    const char* name;
    int frame;
    double goalMs; // 0: no goal of its own
};
constexpr Case kCases[] = {
    {"plain camera frame", 0, 0},
    {"lit frame (shadowing light)", 1, 0},
    {"50 objects, shadowing light, bloom", 2, 100},
};

std::string square(int size, const char* colour)
{
    return "図形\n図形の種類=四角形\nサイズ=" + std::to_string(size) + "\n色=" + colour;
}

std::string placed(int x, int y, int z)
{
    return "標準描画\nX=" + std::to_string(x) + "\nY=" + std::to_string(y) + "\nZ=" + std::to_string(z);
}

// Frame 0: a camera over a square; frame 1: the same under a shadowing light; frame 2: fifty
// squares spread over the frame and in depth, the light and a bloom.
std::string project()
{
    using TestSupport::object;
    std::string text = TestSupport::sceneHeader(kWidth, kHeight) + object(0, 0, 0, 2, {"カメラ制御"})
        + object(1, 1, 1, 2, {"並行光源(カメラ制御)"}) + object(2, 2, 2, 2, {"ライトブルーム(カメラ制御)"})
        + object(3, 3, 0, 1, {square(600, "ff0000"), "標準描画"});
    const char* colours[] = {"ff0000", "00ff00", "0000ff", "ffff00", "ff00ff"};
    for (int i = 0; i < 50; ++i)
        text += object(4 + i, 4 + i, 2, 2,
            {square(200, colours[i % 5]), placed((i % 10) * 180 - 810, (i / 10) * 200 - 400, (i % 7) * 100 - 300)});
    return text;
}

// The processor time of every thread of the process (the software rasteriser's included):
// steadier than the wall clock on a machine other work shares.
double cpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double copySeconds(size_t bytes)
{
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    using Clock = std::chrono::steady_clock;
    int count = 0;
    const auto start = Clock::now();
    auto now = start;
    while (count < 20 || now - start < std::chrono::milliseconds(500)) {
        std::memcpy(to.data(), from.data(), bytes);
        from[0] = to[bytes - 1];
        ++count;
        now = Clock::now();
    }
    return std::chrono::duration<double>(now - start).count() / count;
}

class Bench {
public:
    explicit Bench(std::vector<size_t> chosen) : chosen(std::move(chosen)) {}

    // Every case's warm-up and timed frames are queued at once; the frame thread renders them
    // in order, so the time between completions is the time of one frame.
    void start()
    {
        auto& video = Render::RenderService::get()->videoWorker();
        for (size_t c : chosen)
            for (int run = 0; run < kWarmUp + kTimed; ++run)
                video.requestTask(Render::kOneOffTask, kCases[c].frame,
                    [this, c, run](int32_t, Media::RenderBuffer& target, Anchor::AnchorList&) {
                        auto image = Render::RenderVideoWorker::readBack(target);
                        if (!image || image->width() != kWidth)
                            failed = true;
                        const auto now = std::chrono::steady_clock::now();
                        auto& device = Media::Direct3DService::Get().device();
                        if (run == kWarmUp - 1) {
                            from[c] = now;
                            cpuFrom[c] = cpuSeconds();
                            allocationsFrom[c] = device.allocationCount();
                        }
                        if (run == kWarmUp + kTimed - 1) {
                            seconds[c] = std::chrono::duration<double>(now - from[c]).count() / kTimed;
                            allocations[c] = device.allocationCount() - allocationsFrom[c];
                            cpu[c] = (cpuSeconds() - cpuFrom[c]) / kTimed;
                            if (c == chosen.back())
                                Platform::postToMainThread([] { Window::WindowService::get()->close(); });
                        }
                    });
    }

    std::chrono::steady_clock::time_point from[std::size(kCases)];
    double seconds[std::size(kCases)] = {};
    uint64_t allocationsFrom[std::size(kCases)] = {};
    uint64_t allocations[std::size(kCases)] = {};
    double cpuFrom[std::size(kCases)] = {};
    double cpu[std::size(kCases)] = {};
    std::atomic<bool> failed{false};
    const std::vector<size_t> chosen;
};

} // namespace

// Optional arguments: the numbers of the cases to run (0 to 2), for profiling one of them.
int main(int argc, char** argv)
{
    std::vector<size_t> chosen;
    for (int i = 1; i < argc; ++i)
        if (const int c = std::atoi(argv[i]); c >= 0 && size_t(c) < std::size(kCases))
            chosen.push_back(size_t(c));
    if (chosen.empty())
        for (size_t c = 0; c < std::size(kCases); ++c)
            chosen.push_back(c);
    std::string pattern = (fs::temp_directory_path() / "tarvok2-bench-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    ::setenv("XDG_DATA_HOME", (folder / "xdg").c_str(), 1);
    ::setenv("TARVOK2_AUTOMATION", "1", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path path = folder / "camera.tvp2";
    std::ofstream(path) << project();

    const size_t bytes = size_t(kWidth) * kHeight * 8;
    const double copy = copySeconds(bytes);
    Edit::EditService::setArguments({u"tarvok2", System::Utf8ToWide(path.string())});
    Bench bench(chosen);
    int qtArgc = 1;
    const int code = App::runApplication(qtArgc, argv, [&bench] { bench.start(); });
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (code != 0 || bench.failed || bench.seconds[chosen.back()] <= 0) {
        std::fprintf(stderr, "bench_camera: the run failed (exit %d)\n", code);
        return 1;
    }
    std::printf("camera scopes %dx%d, RGBA16F read back; memcpy of the frame's bytes %.2f ms\n", kWidth, kHeight,
        copy * 1e3);
    for (size_t c : chosen) {
        const double ms = bench.seconds[c] * 1e3;
        std::printf("  %-36s %9.1f ms (%.1f ms processor time)   %6.3f x memcpy   GPU allocations per frame %.1f",
            kCases[c].name, ms, bench.cpu[c] * 1e3, copy / bench.seconds[c], double(bench.allocations[c]) / kTimed);
        if (kCases[c].goalMs > 0)
            std::printf("   goal under %.0f ms: %s", kCases[c].goalMs, ms < kCases[c].goalMs ? "met" : "NOT MET");
        std::printf("\n");
    }
    return 0;
}
