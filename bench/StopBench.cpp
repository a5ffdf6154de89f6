// How long the stop command takes on a heavy project: thirty layers of full-HD pictures, each
// blurred (1920 x 1080, 30 fps), played in the real program on the null voice and stopped
// five times at random points. Beside it, measured in the same run, the time one frame of
// that project takes to render: what a stop that waited for the render in progress would
// cost at worst.
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "edit/EditService.h"
#include "platform/ui/MainThread.h"
#include "render/MoviePlayer.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/Text.h"
#include "window/WindowService.h"

#include "app/ProjectText.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLayers = 30;
constexpr int kFrames = 900;
constexpr int kStops = 5;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class Bench {
public:
    void start()
    {
        // One frame alone first, on an idle worker.
        const auto begin = Clock::now();
        Render::RenderService::get()->videoWorker().requestTask(Render::kOneOffTask, 10,
            [this, begin](int32_t, Media::RenderBuffer&, Anchor::AnchorList&) {
                frameMs = millisecondsSince(begin);
                Platform::postToMainThread([this] { play(); });
            });
    }

    void play()
    {
        if (int(stopMs.size()) == kStops) {
            Window::WindowService::get()->close();
            return;
        }
        Edit::EditService::get()->setCurrentFrame(int32_t(stopMs.size()) * 97);
        Render::RenderService::get()->moviePlayer().play(false);
        // Stopped while frames are being rendered: a different moment each time.
        QTimer::singleShot(1500 + int(stopMs.size()) * 370, [this] {
            auto& player = Render::RenderService::get()->moviePlayer();
            if (!player.isPlaying())
                failed = true;
            const auto begin = Clock::now();
            player.stop(false);
            stopMs.push_back(millisecondsSince(begin));
            // The next round starts once the worker has finished what it was rendering.
            QTimer::singleShot(frameMs * 2 + 200, [this] { play(); });
        });
    }

    double frameMs = 0;
    std::vector<double> stopMs;
    bool failed = false;
};

} // namespace

int main(int, char** argv)
{
    std::string pattern = (fs::temp_directory_path() / "tarvok2-bench-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    ::setenv("XDG_DATA_HOME", (folder / "xdg").c_str(), 1);
    ::setenv("TARVOK2_AUTOMATION", "1", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path picture = folder / "full.png";
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                               "testsrc2=s=1920x1080", "-frames:v", "1", QString::fromStdString(picture.string())});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "bench_stop: the ffmpeg command line is needed (tools/setup installs it)\n");
        return 1;
    }
    std::string objects;
    for (int layer = 0; layer < kLayers; ++layer)
        objects += TestSupport::object(layer, layer, 0, kFrames - 1,
            {"画像ファイル\nファイル=" + picture.string(), "ぼかし\n範囲=8", "標準描画\n透明度=50.0"});
    const fs::path project = folder / "heavy.tvp2";
    std::ofstream(project) << TestSupport::sceneHeader(1920, 1080) + objects;

    Edit::EditService::setArguments({u"tarvok2", System::Utf8ToWide(project.string())});
    Bench bench;
    int qtArgc = 1;
    const int code = App::runApplication(qtArgc, argv, [&bench] { bench.start(); });
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (code != 0 || bench.failed || int(bench.stopMs.size()) != kStops) {
        std::fprintf(stderr, "bench_stop: the run failed (exit %d)\n", code);
        return 1;
    }
    const double longest = *std::max_element(bench.stopMs.begin(), bench.stopMs.end());
    std::printf("stop during playback of %d full-HD blurred layers, %d times: longest %.1f ms (aim: under 500 ms)\n",
        kLayers, kStops, longest);
    std::printf("one frame of the project rendered alone: %.1f ms\n", bench.frameMs);
    std::printf("ratio: %.5f (stop / one frame)\n", bench.frameMs > 0 ? longest / bench.frameMs : 0.0);
    return 0;
}
