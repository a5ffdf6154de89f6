// Playback of the standard composition scaled to 3840 x 2160 (StandardComposition.h, factor
// 2; 30 fps) in the real program on the null voice, ten seconds: frames shown and dropped, and
// the frame pictures the playback made ahead of its frames and those its frames had to make.
// Before it, where a frame's time goes, measured in the same run: 60 frames rendered alone
// (request to finished picture on the video worker), the read-back of the working format,
// and the player's own step (the frame turned into the screen's 8-bit picture), each beside
// a memcpy of a 4K frame of the same bytes; the GPU work per frame; and ffmpeg's graph of the
// same composition at 4K into 16-bit RGBA thrown away.
//
// The same ten seconds follow through the render tool's playback (tarvok2-render --play), a
// program of its own, when the tests are built beside the bench.
//
// The preview's reduction of a shown 4K picture to the pane's size in the default layout is
// timed beside Qt's smooth scaling of the same picture and a memcpy of it, and the player's
// step with that reduction made in a pass of its own beside the reduction made as the rows
// are converted, on the same frames.
//
// The composition runs still and then moving (StandardComposition::runBoth).
//
// Aim: none dropped (300 shown) on this 8-core machine with the software device, moving too.
#include <QImage>
#include <QProcess>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "GpuBenchTiming.h"
#include "MachineLoad.h"
#include "PlayFromStart.h"
#include "StandardComposition.h"

#include "app/Startup.h"
#include "edit/EditService.h"
#include "media/Direct3DService.h"
#include "media/FrameImage.h"
#include "media/ImageBuffer.h"
#include "media/PixelTransfer.h"
#include "media/RenderBuffer.h"
#include "platform/draw/Canvas.h"
#include "platform/draw/CanvasScale.h"
#include "platform/draw/QtDraw.h"
#include "platform/ui/MainThread.h"
#include "render/MoviePlayer.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "resource/ResourceService.h"
#include "system/Text.h"
#include "window/WindowService.h"

namespace {

using namespace StandardComposition;
using Clock = std::chrono::steady_clock;

constexpr int kFactor = 2;
constexpr int kWidth4k = kWidth * kFactor, kHeight4k = kHeight * kFactor;
constexpr int kAloneFrames = 60;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Milliseconds a memcpy of this many bytes takes (the better of five).
double memcpyMilliseconds(size_t bytes)
{
    std::vector<uint8_t> from(bytes, 1), to(bytes, 0);
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        best = std::min(best, millisecondsSince(start));
        from[i] = to[bytes - 1 - i];
    }
    return best;
}

// The preview pane's picture area in the default layout, where a 4K frame is fitted.
constexpr int kPaneWidth = 723, kPaneHeight = 406;

struct ReductionTimes {
    GpuBenchTiming::Timing ours, qt;
};

// A 4K picture of the screen's format (a gradient with noise, as a frame might hold) reduced
// to the pane's size: the preview's reduction and Qt's smooth scaling, each the mean of its runs.
ReductionTimes reductionTimes()
{
    Platform::Canvas picture(kWidth4k, kHeight4k, Platform::CanvasFormat::Bgra8);
    uint32_t noise = 1;
    for (int y = 0; y < kHeight4k; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(picture.bits() + picture.bytesPerLine() * size_t(y));
        for (int x = 0; x < kWidth4k; ++x) {
            noise = noise * 1664525u + 1013904223u;
            row[x] = 0xff000000u | (((noise >> 8) & 0x3f3f3fu) + uint32_t(x * 192 / kWidth4k) * 0x010101u);
        }
    }
    Platform::Canvas reduced(kPaneWidth, kPaneHeight, Platform::CanvasFormat::Bgra8);
    ReductionTimes times;
    times.ours = GpuBenchTiming::timePerRun([&] { Platform::reduceCanvasInto(picture, reduced); });
    const QImage& image = picture.impl().image;
    times.qt = GpuBenchTiming::timePerRun([&] {
        const QImage scaled = image.scaled(kPaneWidth, kPaneHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (scaled.isNull())
            std::abort();
    });
    return times;
}

class Bench {
public:
    void start()
    {
        auto& video = Render::RenderService::get()->videoWorker();
        begin = Clock::now();
        processorBegin = GpuBenchTiming::processorSeconds();
        gpuBefore = Media::Direct3DService::Get().context().statistics();
        for (int f = 0; f < kAloneFrames; ++f)
            video.requestTask(Render::kOneOffTask, f,
                [this](int32_t frame, Media::RenderBuffer& target, Anchor::AnchorList&) {
                    if (target.getWidth() != uint32_t(kWidth4k))
                        failed = true;
                    // Every fourth frame also times the read-back and the player's step; the
                    // others only render, so the render's own rate is read too.
                    if (frame % 4 == 3) {
                        auto t = Clock::now();
                        auto image = Render::RenderVideoWorker::readBack(target);
                        readBackMs += millisecondsSince(t);
                        t = Clock::now();
                        if (!screen) // as the player makes its pictures: the image set's plain copy
                            screen = std::make_shared<Media::FrameImage>(
                                Resource::ResourceService::get()->imageShaderAtUse(2));
                        if (screen)
                            screen->update(target);
                        playerStepMs += millisecondsSince(t);
                        ++timed;
                        timeReduction(target, frame / 4 % 2 == 0);
                    }
                    if (frame == kAloneFrames - 1) {
                        aloneMs = millisecondsSince(begin);
                        aloneProcessor = GpuBenchTiming::processorSeconds() - processorBegin;
                        gpuAfter = Media::Direct3DService::Get().context().statistics();
                        Platform::postToMainThread([this] { play(); });
                    }
                });
    }

    void play()
    {
        processorBegin = GpuBenchTiming::processorSeconds();
        picturesBefore = Media::FrameImage::pictureCounts();
        PlayFromStart::play(this, [this](const Render::MoviePlayer::Statistics& played) {
            playProcessor = GpuBenchTiming::processorSeconds() - processorBegin;
            picturesAfter = Media::FrameImage::pictureCounts();
            stats = played;
            screen.reset();
            Window::WindowService::get()->close();
        });
    }

    // The player's step with the preview's reduction, two ways on the same frame, in turns
    // first: the frame converted and then reduced in a second pass (as before), and reduced as
    // its rows are converted. Both must give the same pixels.
    void timeReduction(Media::RenderBuffer& target, bool foldedFirst)
    {
        if (!target.getTexture())
            return;
        if (!converted) {
            converted = std::make_unique<Platform::Canvas>(kWidth4k, kHeight4k, Platform::CanvasFormat::Bgra8);
            separateSmall = std::make_unique<Platform::Canvas>(kPaneWidth, kPaneHeight, Platform::CanvasFormat::Bgra8);
            foldedSmall = std::make_unique<Platform::Canvas>(kPaneWidth, kPaneHeight, Platform::CanvasFormat::Bgra8);
        }
        auto& context = Media::Direct3DService::Get().context();
        auto separate = [&] {
            Media::PixelTransfer::readScreen(context, *target.getTexture(), converted->bits(), converted->bytesPerLine());
            Platform::reduceCanvasInto(*converted, *separateSmall);
        };
        auto folded = [&] { Media::PixelTransfer::readScreenReduced(context, *target.getTexture(), *converted, *foldedSmall); };
        auto timed = [](const std::function<void()>& run, GpuBenchTiming::Timing& sum) {
            const auto t = Clock::now();
            const double p = GpuBenchTiming::processorSeconds();
            run();
            sum.seconds += millisecondsSince(t);
            sum.processor += (GpuBenchTiming::processorSeconds() - p) * 1000;
        };
        if (foldedFirst)
            timed(folded, foldedStep);
        timed(separate, separateStep);
        if (!foldedFirst)
            timed(folded, foldedStep);
        for (int y = 0; y < kPaneHeight; ++y)
            if (std::memcmp(separateSmall->bits() + separateSmall->bytesPerLine() * size_t(y),
                    foldedSmall->bits() + foldedSmall->bytesPerLine() * size_t(y), size_t(kPaneWidth) * 4) != 0)
                failed = true;
    }

    // Milliseconds summed over the timed frames.
    GpuBenchTiming::Timing separateStep, foldedStep;
    std::unique_ptr<Platform::Canvas> converted, separateSmall, foldedSmall;
    Clock::time_point begin;
    double processorBegin = 0;
    double aloneMs = 0, aloneProcessor = 0, playProcessor = 0;
    double readBackMs = 0, playerStepMs = 0;
    int timed = 0;
    std::shared_ptr<Media::FrameImage> screen;
    Platform::GpuContext::Statistics gpuBefore, gpuAfter;
    std::atomic<bool> failed{false};
    Render::MoviePlayer::Statistics stats;
    Media::FrameImage::PictureCounts picturesBefore, picturesAfter;
};

// The render tool's playback of the project: its "play:" line, or empty when the tool is not
// at hand or fails. The tool is built with the tests; a bench built without them finds it
// through TARVOK2_RENDER_TOOL (the path of a tarvok2-render built elsewhere).
QString renderToolPlay(const fs::path& project, const fs::path& folder)
{
#ifdef TARVOK2_RENDER_BINARY
    QString binary = QStringLiteral(TARVOK2_RENDER_BINARY);
#else
    QString binary;
#endif
    if (const char* given = std::getenv("TARVOK2_RENDER_TOOL"); given && *given)
        binary = QString::fromLocal8Bit(given);
    if (binary.isEmpty())
        return {};
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(binary, {pathText(project), pathText(folder / "render-out"), "--play"});
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split('\n'))
        if (line.startsWith("play:"))
            return line.trimmed();
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    if (const int both = runBoth(argc, argv); both >= 0)
        return both;
    const Motion motion = motionArgument(argc, argv);
    const double loadAtStart = BenchLoad::loadAverage();
    const fs::path folder = makeFolder();
    Inputs inputs;
    if (!prepareRun(folder, inputs, "bench_playback_4k", kFactor, motion))
        return 1;
    // ffmpeg's filters run on one core at 4K: its first 60 frames give its rate.
    QStringList anchor = graphArguments(inputs, "rgba64le", {}, kFactor, motion) + QStringList{"-f", "rawvideo", "/dev/null"};
    anchor[anchor.indexOf("-frames:v") + 1] = QString::number(kAloneFrames);
    const double ffmpeg = ffmpegSeconds(anchor);
    const size_t workingBytes = size_t(kWidth4k) * kHeight4k * 8, screenBytes = size_t(kWidth4k) * kHeight4k * 4;
    const double copyWorking = memcpyMilliseconds(workingBytes), copyScreen = memcpyMilliseconds(screenBytes);
    const ReductionTimes reduction = reductionTimes();
    Edit::EditService::setArguments({u"tarvok2", System::Utf8ToWide(inputs.project.string())});
    Bench bench;
    int qtArgc = 1;
    const int code = App::runApplication(qtArgc, argv, [&bench] { bench.start(); });
    const QString tool = code == 0 ? renderToolPlay(inputs.project, folder) : QString();
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (code != 0 || bench.failed || bench.aloneMs <= 0 || bench.timed == 0) {
        std::fprintf(stderr, "bench_playback_4k: the run failed (exit %d)\n", code);
        return 1;
    }
    const double perFrame = bench.aloneMs / kAloneFrames;
    std::printf("standard composition %dx%d, %s, 30 fps (a frame is due every 33.3 ms)\n", kWidth4k, kHeight4k,
        motionName(motion));
    std::printf("  load average (1 min): %.2f at the start, %.2f at the end\n", loadAtStart, BenchLoad::loadAverage());
    std::printf("  memcpy of a frame: working format (%.0f MB) %.1f ms, screen's 8-bit (%.0f MB) %.1f ms\n",
        double(workingBytes) / 1e6, copyWorking, double(screenBytes) / 1e6, copyScreen);
    if (ffmpeg > 0)
        std::printf("  ffmpeg's graph, rgba64le to /dev/null: %.1f ms a frame (%.1f frames/s)\n",
            ffmpeg * 1000 / kAloneFrames, kAloneFrames / ffmpeg);
    std::printf("  render alone, %d frames in a row: %.1f ms a frame (%.1f frames/s), %.1f ms processor a frame\n",
        kAloneFrames, perFrame, 1000.0 / perFrame, bench.aloneProcessor * 1000 / kAloneFrames);
    std::printf("  preview's reduction of the 8-bit frame to the pane (%dx%d): %.1f ms, %.1f ms processor (%.1fx a memcpy "
                "of it); Qt's smooth scaling %.1f ms, %.1f ms processor\n",
        kPaneWidth, kPaneHeight, reduction.ours.seconds * 1000, reduction.ours.processor * 1000,
        reduction.ours.seconds * 1000 / copyScreen, reduction.qt.seconds * 1000, reduction.qt.processor * 1000);
    std::printf("  read-back of the working format: %.1f ms (%.1fx a memcpy of it)\n", bench.readBackMs / bench.timed,
        bench.readBackMs / bench.timed / copyWorking);
    std::printf("  player's step (working format to the screen's picture): %.1f ms (%.1fx a memcpy of the working "
                "format)\n",
        bench.playerStepMs / bench.timed, bench.playerStepMs / bench.timed / copyWorking);
    std::printf("  player's step with the preview's reduction (to %dx%d): reduced in a pass of its own %.1f ms, %.1f ms "
                "processor; reduced as the rows are converted %.1f ms, %.1f ms processor\n",
        kPaneWidth, kPaneHeight, bench.separateStep.seconds / bench.timed, bench.separateStep.processor / bench.timed,
        bench.foldedStep.seconds / bench.timed, bench.foldedStep.processor / bench.timed);
    const double frames = kAloneFrames;
    auto perFrameOf = [&](uint64_t Platform::GpuContext::Statistics::*field) {
        return double(bench.gpuAfter.*field - bench.gpuBefore.*field) / frames;
    };
    std::printf("  GPU work a frame: %.1f draws, %.1f dispatches, %.1f transfers (clears, copies, read-backs), %.1f "
                "barriers, %.1f submissions\n",
        perFrameOf(&Platform::GpuContext::Statistics::draws), perFrameOf(&Platform::GpuContext::Statistics::dispatches),
        perFrameOf(&Platform::GpuContext::Statistics::transfers),
        perFrameOf(&Platform::GpuContext::Statistics::barriers), perFrameOf(&Platform::GpuContext::Statistics::submits));
    std::printf("playback 10 s on the null voice: shown=%d dropped=%d seconds=%.2f, %.1f ms processor a frame "
                "(aim: none dropped)\n",
        bench.stats.shown, bench.stats.dropped, bench.stats.seconds,
        bench.stats.shown > 0 ? bench.playProcessor * 1000 / (bench.stats.shown + bench.stats.dropped) : 0.0);
    if (bench.stats.dropped > 0)
        std::printf("  frames not shown: from frame %d to frame %d (of %d)\n", bench.stats.firstDropped,
            bench.stats.lastDropped, kFrames);
    std::printf("  frame pictures of the playback: %llu made ahead of its frames from play on, %llu made by frames "
                "that found none\n",
        static_cast<unsigned long long>(bench.picturesAfter.madeForPlayback - bench.picturesBefore.madeForPlayback),
        static_cast<unsigned long long>(bench.picturesAfter.madeForFrames - bench.picturesBefore.madeForFrames));
    std::printf("render tool's playback (tarvok2-render --play): %s\n",
        tool.isEmpty() ? "not run (the tool is built with the tests; or give its path in TARVOK2_RENDER_TOOL)" : qPrintable(tool));
    return 0;
}
