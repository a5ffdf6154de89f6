// The render engine of the real program on the standard composition (1920 x 1080, 30 fps,
// 300 frames), each frame rendered into the working format and read back, against ffmpeg's
// filter graph of the same composition measured in the same run; then ten seconds of
// playback on the null voice, and the resident size after frames 30 and 300.
//
// The composition's layers are a full-frame picture, an 800 x 600 picture blurred (範囲 5)
// and "テスト Text". While the image, blur and text effects have no bodies those layers
// are left out on both sides (the bench says so): the frames are then the empty canvas,
// and the scene keeps its 300 frames through a group control that draws nothing.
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
#include "media/ImageBuffer.h"
#include "platform/ui/MainThread.h"
#include "render/MoviePlayer.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/EventService.h"
#include "system/Text.h"
#include "window/WindowService.h"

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

// ffmpeg's graph of what our side renders, into 16-bit RGBA thrown away.
double ffmpegFramesPerSecond()
{
    QProcess ffmpeg;
    const QString source = QString("color=c=0x00000000:s=%1x%2:r=30").arg(kWidth).arg(kHeight);
    QElapsedTimer timer;
    timer.start();
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", source, "-frames:v",
                               QString::number(kFrames), "-vf", "format=rgba64le", "-f", "rawvideo", "-y", "/dev/null"});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0)
        return 0;
    return kFrames / (double(timer.nsecsElapsed()) / 1e9);
}

class Bench {
public:
    void start()
    {
        std::printf("layers left out on both sides (no effect bodies yet): full-frame picture, 800x600 picture "
                    "with ぼかし 範囲 5, \"テスト Text\"\n");
        auto& video = Render::RenderService::get()->videoWorker();
        begin = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            video.requestTask(Render::kOneOffTask, f,
                [this](int32_t frame, Media::RenderBuffer& target, Anchor::AnchorList&) {
                    auto image = Render::RenderVideoWorker::readBack(target);
                    if (!image || image->width() != kWidth)
                        failed = true;
                    if (frame == 29)
                        residentAt30 = residentMegabytes();
                    if (frame == kFrames - 1) {
                        residentAt300 = residentMegabytes();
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
    const fs::path project = folder / "standard.tvp2";
    std::ofstream(project) << "[project]\nversion=2001900\n[scene.0]\nscene=0\nvideo.width=" << kWidth
                           << "\nvideo.height=" << kHeight
                           << "\nvideo.rate=30\nvideo.scale=1\naudio.rate=48000\n"
                              "[0]\nlayer=0\nframe=0,"
                           << kFrames - 1 << "\n[0.0]\neffect.name=グループ制御\n";

    const double anchor = ffmpegFramesPerSecond();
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
    std::printf("ffmpeg graph, same layers, rgba64le to /dev/null: %.1f frames/s\n", anchor);
    std::printf("ratio: %.2fx (aim >= 1.0x)\n", anchor > 0 ? ours / anchor : 0.0);
    std::printf("playback 10 s on the null voice: shown=%d dropped=%d seconds=%.2f (none dropped expected when "
                "the render is >= 30 frames/s)\n",
        bench.stats.shown, bench.stats.dropped, bench.stats.seconds);
    std::printf("resident size: %.1f MB after frame 30, %.1f MB after frame 300 (aim: within 64 MB)\n",
        bench.residentAt30, bench.residentAt300);
    return 0;
}
