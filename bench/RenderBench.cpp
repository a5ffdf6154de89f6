// The render engine of the real program on the standard composition (1920 x 1080, 30 fps,
// 300 frames), each frame rendered into the working format and read back, against ffmpeg's
// filter graph of the same composition measured in the same run; then ten seconds of
// playback on the null voice, and the resident size after frames 30 and 300. The
// composition is StandardComposition's, still and then moving (aim, moving: >= 2x ffmpeg).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "MachineLoad.h"
#include "PlayFromStart.h"
#include "Resident.h"
#include "StandardComposition.h"

#include "app/Startup.h"
#include "edit/EditService.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "platform/ui/MainThread.h"
#include "render/MoviePlayer.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/Text.h"
#include "window/WindowService.h"

namespace fs = std::filesystem;

namespace {

using namespace StandardComposition;
using BenchMemory::residentMegabytes;

// ffmpeg's graph of the same composition, into 16-bit RGBA thrown away; 0 when it fails.
double ffmpegFramesPerSecond(const Inputs& inputs, Motion motion)
{
    // The output is raw 16-bit RGBA sent to /dev/null, so neither an encoder nor a disk adds to
    // the measured time.
    const double seconds = ffmpegSeconds(
        graphArguments(inputs, "rgba64le", {}, 1, motion) + QStringList{"-f", "rawvideo", "/dev/null"});
    // 300 frames in 2.5 seconds give 120 frames/s. The test also keeps a zero time from being
    // divided by.
    return seconds > 0 ? kFrames / seconds : 0;
}

// Renders all frames through the video worker, then plays the scene and closes the window. The
// callbacks capture this, so the object must outlive the application run. Its plain fields are
// filled during the run and read by main only after runApplication has returned.
class Bench {
public:
    void start()
    {
        auto& video = Render::RenderService::get()->videoWorker();
        // The clock starts before the first request, so the measured time includes queueing as
        // well as rendering and reading back.
        begin = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            video.requestTask(Render::kOneOffTask, f,
                [this](int32_t frame, Media::RenderBuffer& target, Anchor::AnchorList&) {
                    // Reading back inside the callback puts its cost into every frame's time. A
                    // missing or wrongly sized image marks the run as failed, but the remaining
                    // frames still run.
                    auto image = Render::RenderVideoWorker::readBack(target);
                    if (!image || image->width() != kWidth)
                        failed = true;
                    auto& device = Media::Direct3DService::Get().device();
                    // Frames count from zero, so 29 is the thirtieth. The snapshot follows its
                    // read-back, which leaves the first 30 frames' work out of the later
                    // differences.
                    if (frame == 29) {
                        gpuAt30 = Media::Direct3DService::Get().context().statistics();
                        residentAt30 = residentMegabytes();
                        allocationsAt30 = device.allocationCount();
                        pipelinesAt30 = device.pipelineCount();
                    }
                    // The last index stands for the end of the whole batch, which relies on the
                    // callbacks coming in the order of the requests.
                    if (frame == kFrames - 1) {
                        gpuAt300 = Media::Direct3DService::Get().context().statistics();
                        residentAt300 = residentMegabytes();
                        allocationsAt300 = device.allocationCount();
                        pipelinesAt300 = device.pipelineCount();
                        renderSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
                        // Playback is posted to the main thread instead of starting inside the
                        // render callback.
                        Platform::postToMainThread([this] { play(); });
                    }
                });
        }
    }

    // Runs once the timing is stored, so playback adds nothing to renderSeconds. The window closes
    // only after the statistics are copied, as main prints them.
    void play()
    {
        PlayFromStart::play(this, [this](const Render::MoviePlayer::Statistics& played) {
            stats = played;
            Window::WindowService::get()->close();
        });
    }

    std::chrono::steady_clock::time_point begin;
    // Stays 0 until the last frame has been read back, which main takes as a failed run.
    double renderSeconds = 0;
    double residentAt30 = 0;
    double residentAt300 = 0;
    uint64_t allocationsAt30 = 0, allocationsAt300 = 0;
    uint64_t pipelinesAt30 = 0, pipelinesAt300 = 0;
    Platform::GpuContext::Statistics gpuAt30, gpuAt300;
    std::atomic<bool> failed{false};
    Render::MoviePlayer::Statistics stats;
};

} // namespace

int main(int argc, char** argv)
{
    // Zero or more is the exit code of a run already done; a negative value means this process
    // goes on to measure.
    if (const int both = runBoth(argc, argv); both >= 0)
        return both;
    const Motion motion = motionArgument(argc, argv);
    const double loadAtStart = BenchLoad::loadAverage();
    const fs::path folder = makeFolder();
    Inputs inputs;
    if (!prepareRun(folder, inputs, "bench_render", 1, motion))
        return 1;
    // ffmpeg is measured before the application starts, so the two do not compete for the machine.
    const double anchor = ffmpegFramesPerSecond(inputs, motion);
    Edit::EditService::setArguments({u"tarvok2", System::Utf8ToWide(inputs.project.string())});
    Bench bench;
    // Only the program name is counted, which keeps the bench's own arguments from the
    // application.
    int qtArgc = 1;
    const int code = App::runApplication(qtArgc, argv, [&bench] { bench.start(); });
    std::error_code ec;
    // The error code overload does not throw, so a failed clean-up leaves the result unchanged.
    fs::remove_all(folder, ec);
    if (code != 0 || bench.failed || bench.renderSeconds <= 0) {
        std::fprintf(stderr, "bench_render: the run failed (exit %d)\n", code);
        return 1;
    }
    const double ours = kFrames / bench.renderSeconds;
    std::printf("load average (1 min): %.2f at the start, %.2f at the end\n", loadAtStart, BenchLoad::loadAverage());
    std::printf("render %dx%d, %d frames, %s, RGBA16F read back: %.1f frames/s\n", kWidth, kHeight, kFrames,
        motionName(motion), ours);
    std::printf("ffmpeg graph (boxblur=5:1, overlay, drawtext), rgba64le to /dev/null: %.1f frames/s\n", anchor);
    std::printf("ratio: %.2fx (aim >= %.1fx)\n", anchor > 0 ? ours / anchor : 0.0, motion == Motion::Moving ? 2.0 : 1.0);
    std::printf("playback 10 s on the null voice: shown=%d dropped=%d seconds=%.2f (none dropped expected when "
                "the render is >= 30 frames/s)\n",
        bench.stats.shown, bench.stats.dropped, bench.stats.seconds);
    std::printf("resident size: %.1f MB after frame 30, %.1f MB after frame 300 (aim: within 64 MB)\n",
        bench.residentAt30, bench.residentAt300);
    // The counters are differences between two snapshots: 300 - 30 leaves 270 frames, so 5,400
    // more draws print as 20.0 per frame.
    const double counted = kFrames - 30;
    auto perFrame = [&](uint64_t Platform::GpuContext::Statistics::*field) {
        return double(bench.gpuAt300.*field - bench.gpuAt30.*field) / counted;
    };
    std::printf("GPU work per frame: %.1f draws, %.1f dispatches, %.1f transfers, %.1f barriers, %.1f submissions "
                "(each barrier and submission waits for the device)\n",
        perFrame(&Platform::GpuContext::Statistics::draws), perFrame(&Platform::GpuContext::Statistics::dispatches),
        perFrame(&Platform::GpuContext::Statistics::transfers), perFrame(&Platform::GpuContext::Statistics::barriers),
        perFrame(&Platform::GpuContext::Statistics::submits));
    // These are totals over the 270 frames, not averages, so even a single late allocation shows.
    std::printf("GPU objects made from frame 30 to 300: %llu images and buffers, %llu pipelines (aim: none)\n",
        static_cast<unsigned long long>(bench.allocationsAt300 - bench.allocationsAt30),
        static_cast<unsigned long long>(bench.pipelinesAt300 - bench.pipelinesAt30));
    return 0;
}
