// The memory an export from the editor holds: the real program with its window open exports
// the standard composition (StandardComposition.h, 1920 x 1080, 300 frames) as a user does it,
// File menu writer "AVIファイル出力" through its save dialog, and the resident size is
// sampled all the way through. Printed: the idle editor (start-up done, its preview drawn),
// the peak during the export, the lowest and highest size from frame 30 to the last, and the
// size once the export has ended and the editor is idle again.
//
// Aim: at most 200 MB above the idle editor, flat from frame 30 to the last, and back near
// the idle size after the export.
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Resident.h"
#include "StandardComposition.h"
#include "app/Startup.h"
#include "edit/EditService.h"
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

struct Figures {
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

int main(int, char** argv)
{
    const fs::path folder = makeFolder();
    Inputs inputs;
    if (!prepareRun(folder, inputs, "bench_export_memory"))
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
    std::printf("export from the editor, AVI RGB24 + PCM, standard composition %dx%d, %d frames\n", kWidth, kHeight,
        kFrames);
    std::printf("  idle editor:                  %8.1f MB\n", figures.idle);
    std::printf("  peak during the export:       %8.1f MB  (+%.1f MB)\n", figures.peak, figures.peak - figures.idle);
    std::printf("  frame 30 to the last:         %8.1f to %.1f MB  (+%.1f to +%.1f MB; aim <= +200 MB, flat)\n",
        figures.lowFrom30, figures.highFrom30, figures.lowFrom30 - figures.idle, figures.highFrom30 - figures.idle);
    std::printf("  idle again after the export:  %8.1f MB  (+%.1f MB)\n", figures.after, figures.after - figures.idle);
    return 0;
}
