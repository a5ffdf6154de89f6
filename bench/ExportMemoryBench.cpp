// The memory an export from the editor holds: the real program with its window open exports
// the standard composition (StandardComposition.h, 1920 x 1080, 300 frames) as a user does it,
// File menu writer "AVIファイル出力" through its save dialog, and the resident size is
// sampled all the way through. Printed: the idle editor (start-up done, its preview drawn),
// the peak during the export, the lowest and highest size from frame 30 to the last, and the
// size once the export has ended and the editor is idle again.
//
// Aim: at most 200 MB above the idle editor, flat from frame 30 to the last, and back near
// the idle size after the export.
//
// Where it goes is printed beside it, idle and at the export's middle frame: the media
// caches (bounded by their configured sizes), the export's read-ahead (depth entries of a
// frame and its sound), the GPU pictures kept for reuse (bounded by the device's pool),
// the staging buffer of the AVI writer (one frame), and the heap's bytes in use and free.
#include <QCoreApplication>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "MachineLoad.h"
#include "Resident.h"
#include "StandardComposition.h"
#include "app/Startup.h"
#include "cache/CacheService.h"
#include "edit/EditService.h"
#include "platform/gpu/GpuImagePool.h"
#include "platform/ui/AutomationAnswers.h"
#include "platform/ui/MainThread.h"
#include "plugin/OutputService.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/Text.h"
#include "window/WindowService.h"

using namespace StandardComposition;
using BenchMemory::residentMegabytes;

namespace {

constexpr const char16_t* kWriter = u"AVIファイル出力";

constexpr double kMegabyte = 1024.0 * 1024.0;

// What the parts that grow with an export hold, in MB.
struct Breakdown {
    double resident = 0;
    double imageCache = 0, vramCache = 0, audioCache = 0;
    double readAheadVideo = 0, readAheadAudio = 0; // entries
    double gpuPool = 0;
    double writeStaging = 0;
    double heapInUse = 0, heapFree = 0, heapMapped = 0;

    static Breakdown take()
    {
        Breakdown b;
        b.resident = residentMegabytes();
        if (auto* cache = Cache::CacheService::get()) {
            b.imageCache = double(cache->getImageCache().getStore().getUsedBytes()) / kMegabyte;
            b.vramCache = double(cache->getVramCache().getStore().getUsedBytes()) / kMegabyte;
            b.audioCache = double(cache->getAudioCache().getStore().getUsedBytes()) / kMegabyte;
            std::lock_guard lock(cache->videoWriteBuffer.mutex);
            b.writeStaging = double(cache->videoWriteBuffer.bytes.capacity()) / kMegabyte;
        }
        if (auto* output = Plugin::OutputService::get()) {
            b.readAheadVideo = double(output->getReadAhead().videoCount());
            b.readAheadAudio = double(output->getReadAhead().audioCount());
        }
        b.gpuPool = double(Platform::pooledImageBytes()) / kMegabyte;
        const struct mallinfo2 heap = ::mallinfo2();
        b.heapInUse = double(heap.uordblks + heap.hblkhd) / kMegabyte;
        b.heapFree = double(heap.fordblks) / kMegabyte;
        b.heapMapped = double(heap.hblkhd) / kMegabyte;
        return b;
    }
};

struct Figures {
    Breakdown idleParts, middleParts;
    double idle = 0;
    double peak = 0;
    double lowFrom30 = 1e12, highFrom30 = 0;
    double after = 0;
    int32_t frames = 0;
    bool ended = false;
};

// Waits for the renders the editor asked for itself (its preview) and for the main thread's
// queue to empty: what is resident then is the editor's, not a frame's in flight.
void settle()
{
    auto& video = Render::RenderService::get()->videoWorker();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        video.frameWorker().waitAll();
        video.objectWorker().waitAll();
        Plugin::OutputService::get()->waitIdle();
    }
}

class Bench {
public:
    explicit Bench(Figures& figures) : figures(figures) {}

    void start()
    {
        settle();
        figures.idle = residentMegabytes();
        figures.idleParts = Breakdown::take();
        auto* output = Plugin::OutputService::get();
        const int32_t index = output->findPlugin(kWriter);
        if (index >= 0)
            output->outputFile(index);
        if (!output->isExporting()) {
            Window::WindowService::get()->close();
            return;
        }
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [this, output] {
            const double resident = residentMegabytes();
            figures.peak = std::max(figures.peak, resident);
            if (output->isExporting()) {
                const Plugin::OutputFile* job = output->getJob();
                const int32_t done = job ? job->getProgressDone() : 0;
                figures.frames = std::max(figures.frames, done);
                if (done >= kFrames / 2 && figures.middleParts.resident == 0)
                    figures.middleParts = Breakdown::take();
                if (done >= 30) {
                    figures.lowFrom30 = std::min(figures.lowFrom30, resident);
                    figures.highFrom30 = std::max(figures.highFrom30, resident);
                }
                return;
            }
            poll.stop();
            figures.ended = true;
            // The export's end runs on the main thread; the editor is idle once it has.
            Platform::postToMainThread([this] {
                settle();
                figures.after = residentMegabytes();
                Window::WindowService::get()->close();
            });
        });
        poll.start();
    }

private:
    Figures& figures;
    QTimer poll;
};

} // namespace

int main(int argc, char** argv)
{
    if (const int both = runBoth(argc, argv); both >= 0)
        return both;
    const Motion motion = motionArgument(argc, argv);
    const double loadAtStart = BenchLoad::loadAverage();
    const fs::path folder = makeFolder();
    Inputs inputs;
    if (!prepareRun(folder, inputs, "bench_export_memory", 1, motion))
        return 1;
    const fs::path target = folder / "export.avi";
    Platform::AutomationAnswers::instance().parse(
        "[{\"dialog\":\"" + System::WideToUtf8(kWriter) + "\",\"path\":\"" + target.string() + "\"}]");
    Edit::EditService::setArguments({u"tarvok2", System::Utf8ToWide(inputs.project.string())});
    Figures figures;
    Bench bench(figures);
    int qtArgc = 1;
    const int code = App::runApplication(qtArgc, argv, [&bench] { bench.start(); });
    std::error_code sizeError, ec;
    const uintmax_t bytes = fs::file_size(target, sizeError);
    fs::remove_all(folder, ec);
    if (code != 0 || !figures.ended || figures.frames < kFrames || bytes == 0 || sizeError) {
        std::fprintf(stderr, "bench_export_memory: the export failed (exit %d, %d frames written)\n", code,
            figures.frames);
        return 1;
    }
    std::printf("export from the editor, AVI RGB24 + PCM, standard composition %dx%d, %s, %d frames\n", kWidth,
        kHeight, motionName(motion), kFrames);
    std::printf("  load average (1 min): %.2f at the start, %.2f at the end\n", loadAtStart, BenchLoad::loadAverage());
    std::printf("  idle editor:                  %8.1f MB\n", figures.idle);
    std::printf("  peak during the export:       %8.1f MB  (+%.1f MB)\n", figures.peak, figures.peak - figures.idle);
    std::printf("  frame 30 to the last:         %8.1f to %.1f MB  (+%.1f to +%.1f MB; aim <= +200 MB, flat)\n",
        figures.lowFrom30, figures.highFrom30, figures.lowFrom30 - figures.idle, figures.highFrom30 - figures.idle);
    std::printf("  idle again after the export:  %8.1f MB  (+%.1f MB)\n", figures.after, figures.after - figures.idle);
    const Breakdown& idle = figures.idleParts;
    const Breakdown& middle = figures.middleParts;
    std::printf("where it goes (MB)                    idle   frame %d\n", kFrames / 2);
    const struct {
        const char* what;
        double Breakdown::*value;
    } rows[] = {
        {"resident size", &Breakdown::resident},
        {"image cache (decoded pictures)", &Breakdown::imageCache},
        {"VRAM cache (pictures on the GPU)", &Breakdown::vramCache},
        {"audio cache", &Breakdown::audioCache},
        {"GPU pictures pooled for reuse", &Breakdown::gpuPool},
        {"AVI writer's staging buffer", &Breakdown::writeStaging},
        {"heap in use", &Breakdown::heapInUse},
        {"  of it in blocks mapped alone", &Breakdown::heapMapped},
        {"heap free, kept by the allocator", &Breakdown::heapFree},
    };
    for (const auto& row : rows)
        std::printf("  %-34s %8.1f %8.1f\n", row.what, idle.*row.value, middle.*row.value);
    std::printf("  %-34s %8.0f %8.0f (a frame of %.1f MB each)\n", "export read-ahead, frames held", idle.readAheadVideo,
        middle.readAheadVideo, double(kWidth) * kHeight * 4 / kMegabyte);
    std::printf("  %-34s %8.0f %8.0f\n", "export read-ahead, sound blocks held", idle.readAheadAudio,
        middle.readAheadAudio);
    return 0;
}
