// The render engine of the real program on the standard composition (1920 x 1080, 30 fps,
// 300 frames), each frame rendered into the working format and read back, against ffmpeg's
// filter graph of the same composition measured in the same run; then ten seconds of
// playback on the null voice, and the resident size after frames 30 and 300.
//
// The composition's layers: a full-frame picture (ffmpeg testsrc2), an 800 x 600 picture
// (ffmpeg mandelbrot) with its top-left corner at pixel (200, 100) blurred by ぼかし 範囲 5,
// and "テスト Text" (Noto Sans CJK JP, 96, white) with its top-left corner at (100, 800).
// ffmpeg decodes each picture once and loops it, as our image cache keeps the decoded ones.
#include <QElapsedTimer>
#include <QProcess>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>

#include "app/Startup.h"
#include "edit/EditService.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "platform/ui/MainThread.h"
#include "render/MoviePlayer.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/EventService.h"
#include "system/Text.h"
#include "window/WindowService.h"

#include "app/ProjectText.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 300;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Runs the ffmpeg command line; false when it is missing or fails.
bool runFfmpeg(const QStringList& args)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + args);
    return ffmpeg.waitForFinished(600000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

QString pathText(const fs::path& path) { return QString::fromStdString(path.string()); }

// ffmpeg's graph of the same composition, into 16-bit RGBA thrown away; 0 when it fails.
double ffmpegFramesPerSecond(const fs::path& full, const fs::path& small)
{
    const QString loop = QString("loop=loop=%1:size=1,setpts=N/30/TB").arg(kFrames - 1);
    const QString graph = QString("[0:v]%1[bg];[1:v]%1,boxblur=5:1[fg];[bg][fg]overlay=200:100:format=rgb,"
                                  "drawtext=font='Noto Sans CJK JP':text='テスト Text':fontsize=96:fontcolor=white:"
                                  "x=100:y=800,format=rgba64le")
                              .arg(loop);
    QElapsedTimer timer;
    timer.start();
    if (!runFfmpeg({"-i", pathText(full), "-i", pathText(small), "-filter_complex", graph, "-frames:v",
            QString::number(kFrames), "-fps_mode", "passthrough", "-f", "rawvideo", "/dev/null"}))
        return 0;
    return kFrames / (double(timer.nsecsElapsed()) / 1e9);
}

class Bench {
public:
    void start()
    {
        auto& video = Render::RenderService::get()->videoWorker();
        begin = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            video.requestTask(Render::kOneOffTask, f,
                [this](int32_t frame, Media::RenderBuffer& target, Anchor::AnchorList&) {
                    auto image = Render::RenderVideoWorker::readBack(target);
                    if (!image || image->width() != kWidth)
                        failed = true;
                    auto& device = Media::Direct3DService::Get().device();
                    if (frame == 29) {
                        gpuAt30 = Media::Direct3DService::Get().context().statistics();
                        residentAt30 = residentMegabytes();
                        allocationsAt30 = device.allocationCount();
                        pipelinesAt30 = device.pipelineCount();
                    }
                    if (frame == kFrames - 1) {
                        gpuAt300 = Media::Direct3DService::Get().context().statistics();
                        residentAt300 = residentMegabytes();
                        allocationsAt300 = device.allocationCount();
                        pipelinesAt300 = device.pipelineCount();
                        renderSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
                        Platform::postToMainThread([this] { play(); });
                    }
                });
        }
    }

    void play()
    {
        auto* events = Event::EventService::get();
        events->addListener<Event::kPlaybackChanged>(this, [this](bool playing) {
            if (!playing)
                Platform::postToMainThread([this] { finish(); });
        });
        Edit::EditService::get()->setCurrentFrame(0);
        Render::RenderService::get()->moviePlayer().play(false);
    }

    void finish()
    {
        Event::EventService::get()->removeListeners(this);
        stats = Render::RenderService::get()->moviePlayer().getStatistics();
        Window::WindowService::get()->close();
    }

    std::chrono::steady_clock::time_point begin;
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
    std::string pattern = (fs::temp_directory_path() / "tarvok2-bench-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    ::setenv("XDG_DATA_HOME", (folder / "xdg").c_str(), 1);
    ::setenv("TARVOK2_AUTOMATION", "1", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path full = folder / "full.png";
    const fs::path small = folder / "mandelbrot.png";
    if (!runFfmpeg({"-f", "lavfi", "-i", QString("testsrc2=s=%1x%2").arg(kWidth).arg(kHeight), "-frames:v", "1",
            pathText(full)})
        || !runFfmpeg({"-f", "lavfi", "-i", "mandelbrot=s=800x600", "-frames:v", "1", pathText(small)})) {
        std::fprintf(stderr, "bench_render: the ffmpeg command line is needed (tools/setup installs it)\n");
        std::error_code ec;
        fs::remove_all(folder, ec);
        return 1;
    }
    // An object's position is its centre from the frame's centre; the text's alignment
    // 左寄せ[上] puts its top-left corner there.
    const fs::path project = folder / "standard.tvp2";
    std::ofstream(project) << TestSupport::sceneHeader(kWidth, kHeight)
            + TestSupport::object(0, 0, 0, kFrames - 1, {"画像ファイル\nファイル=" + full.string(), "標準描画"})
            + TestSupport::object(1, 1, 0, kFrames - 1,
                {"画像ファイル\nファイル=" + small.string(), "ぼかし\n範囲=5",
                    "標準描画\nX=" + std::to_string(200 + 400 - kWidth / 2) + "\nY=" + std::to_string(100 + 300 - kHeight / 2)})
            + TestSupport::object(2, 2, 0, kFrames - 1,
                {"テキスト\nサイズ=96.00\nフォント=Noto Sans CJK JP\n文字色=ffffff\n文字揃え=左寄せ[上]\nテキスト=テスト Text",
                    "標準描画\nX=" + std::to_string(100 - kWidth / 2) + "\nY=" + std::to_string(800 - kHeight / 2)});

    const double anchor = ffmpegFramesPerSecond(full, small);
    Edit::EditService::setArguments({u"tarvok2", System::Utf8ToWide(project.string())});
    Bench bench;
    int qtArgc = 1;
    const int code = App::runApplication(qtArgc, argv, [&bench] { bench.start(); });
    (void)argc;
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (code != 0 || bench.failed || bench.renderSeconds <= 0) {
        std::fprintf(stderr, "bench_render: the run failed (exit %d)\n", code);
        return 1;
    }
    const double ours = kFrames / bench.renderSeconds;
    std::printf("render %dx%d, %d frames, RGBA16F read back: %.1f frames/s\n", kWidth, kHeight, kFrames, ours);
    std::printf("ffmpeg graph (boxblur=5:1, overlay, drawtext), rgba64le to /dev/null: %.1f frames/s\n", anchor);
    std::printf("ratio: %.2fx (aim >= 1.0x)\n", anchor > 0 ? ours / anchor : 0.0);
    std::printf("playback 10 s on the null voice: shown=%d dropped=%d seconds=%.2f (none dropped expected when "
                "the render is >= 30 frames/s)\n",
        bench.stats.shown, bench.stats.dropped, bench.stats.seconds);
    std::printf("resident size: %.1f MB after frame 30, %.1f MB after frame 300 (aim: within 64 MB)\n",
        bench.residentAt30, bench.residentAt300);
    const double counted = kFrames - 30;
    auto perFrame = [&](uint64_t Platform::GpuContext::Statistics::*field) {
        return double(bench.gpuAt300.*field - bench.gpuAt30.*field) / counted;
    };
    std::printf("GPU work per frame: %.1f draws, %.1f dispatches, %.1f transfers, %.1f barriers, %.1f submissions "
                "(each barrier and submission waits for the device)\n",
        perFrame(&Platform::GpuContext::Statistics::draws), perFrame(&Platform::GpuContext::Statistics::dispatches),
        perFrame(&Platform::GpuContext::Statistics::transfers), perFrame(&Platform::GpuContext::Statistics::barriers),
        perFrame(&Platform::GpuContext::Statistics::submits));
    std::printf("GPU objects made from frame 30 to 300: %llu images and buffers, %llu pipelines (aim: none)\n",
        static_cast<unsigned long long>(bench.allocationsAt300 - bench.allocationsAt30),
        static_cast<unsigned long long>(bench.pipelinesAt300 - bench.pipelinesAt30));
    return 0;
}
