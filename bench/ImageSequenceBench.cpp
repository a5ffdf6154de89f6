// A numbered sequence of 1080p PNG images through the real program: one 画像ファイル object
// with 連番ファイル over the whole scene, drawn by 標準描画, rendered frame by frame without
// reading the frames back (the image cache decodes the next pictures ahead on its read-ahead
// threads while one is drawn), against ffmpeg reading the same files with one thread in the
// same run. Then the rest of a 1000-image sequence with ImageCacheSize 100, and the resident
// size: the read-ahead keeps within the image cache's size.
#include <QElapsedTimer>
#include <QProcess>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Resident.h"
#include "app/Startup.h"
#include "cache/CacheService.h"
#include "edit/EditService.h"
#include "platform/ui/MainThread.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/Text.h"
#include "window/WindowService.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTimedFrames = 300;
constexpr int kFrames = 1000;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kImageCacheMegabytes = 100;

using BenchMemory::residentMegabytes;

bool runFfmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error"} + arguments);
    return ffmpeg.waitForFinished(1200000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// The images differ from frame to frame, so no cache can serve one for another.
bool writeSequence(const fs::path& folder)
{
    return runFfmpeg({"-f", "lavfi", "-i", QString("testsrc2=s=%1x%2:r=30").arg(kWidth).arg(kHeight), "-frames:v",
        QString::number(kFrames), "-start_number", "0", QString::fromStdString((folder / "img%04d.png").string())});
}

// ffmpeg decoding the first images to RGBA with one thread, thrown away.
double ffmpegFramesPerSecond(const fs::path& folder)
{
    QElapsedTimer timer;
    timer.start();
    if (!runFfmpeg({"-threads", "1", "-start_number", "0", "-i",
            QString::fromStdString((folder / "img%04d.png").string()), "-frames:v", QString::number(kTimedFrames),
            "-threads", "1", "-pix_fmt", "rgba", "-f", "rawvideo", "-y", "/dev/null"}))
        return 0;
    return kTimedFrames / (double(timer.nsecsElapsed()) / 1e9);
}

class Bench {
public:
    void start()
    {
        auto& video = Render::RenderService::get()->videoWorker();
        begin = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f)
            video.requestTask(Render::kOneOffTask, f, [this](int32_t frame, Media::RenderBuffer& target, Anchor::AnchorList&) {
                if (target.getWidth() != uint32_t(kWidth))
                    failed = true;
                if (frame == kTimedFrames - 1)
                    timedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
                if (frame % 100 == 99)
                    peakResident = std::max(peakResident.load(), residentMegabytes());
                if (frame == kFrames - 1) {
                    vramMegabytes = Cache::CacheService::get()->getVramCache().getConfiguredSize();
                    Platform::postToMainThread([] { Window::WindowService::get()->close(); });
                }
            });
    }

    std::chrono::steady_clock::time_point begin;
    double timedSeconds = 0;
    std::atomic<double> peakResident{0};
    int32_t vramMegabytes = 0;
    std::atomic<bool> failed{false};
};

} // namespace

int main(int, char** argv)
{
    std::string pattern = (fs::temp_directory_path() / "tarvok2-bench-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    const fs::path data = folder / "xdg" / "tarvok2";
    fs::create_directories(data);
    std::ofstream(data / "tarvok2.ini") << "[Cache]\r\nImageCacheSize=" << kImageCacheMegabytes << "\r\n";
    ::setenv("XDG_DATA_HOME", (folder / "xdg").c_str(), 1);
    ::setenv("TARVOK2_AUTOMATION", "1", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto cleanUp = [&] {
        std::error_code ec;
        fs::remove_all(folder, ec);
    };
    if (!writeSequence(folder)) {
        std::fprintf(stderr, "bench_image_sequence: ffmpeg could not write the images\n");
        cleanUp();
        return 1;
    }
    const fs::path project = folder / "sequence.tvp2";
    std::ofstream(project) << "[project]\nversion=2001900\n[scene.0]\nscene=0\nvideo.width=" << kWidth
                           << "\nvideo.height=" << kHeight << "\nvideo.rate=30\nvideo.scale=1\naudio.rate=48000\n"
                           << "[0]\nlayer=0\nframe=0," << kFrames - 1 << "\n[0.0]\neffect.name=画像ファイル\nファイル="
                           << (folder / "img0000.png").string() << "\n連番ファイル=1\n[0.1]\neffect.name=標準描画\n";

    const double anchor = ffmpegFramesPerSecond(folder);
    Edit::EditService::setArguments({u"tarvok2", System::Utf8ToWide(project.string())});
    Bench bench;
    int qtArgc = 1;
    const int code = App::runApplication(qtArgc, argv, [&bench] { bench.start(); });
    cleanUp();
    if (code != 0 || bench.failed || bench.timedSeconds <= 0) {
        std::fprintf(stderr, "bench_image_sequence: the run failed (exit %d)\n", code);
        return 1;
    }
    const double ours = kTimedFrames / bench.timedSeconds;
    std::printf("PNG sequence %dx%d, first %d images, rendered without read-back: %.1f frames/s\n", kWidth, kHeight,
        kTimedFrames, ours);
    std::printf("ffmpeg reading the same images with one thread to rgba: %.1f frames/s\n", anchor);
    std::printf("ratio: %.2fx (aim >= 0.8x)\n", anchor > 0 ? ours / anchor : 0.0);
    const double limit = kImageCacheMegabytes + bench.vramMegabytes + 300.0;
    std::printf("resident size over %d images with ImageCacheSize %d: peak %.1f MB (aim below %.0f MB = %d + "
                "VramCacheSize %d + 300)\n",
        kFrames, kImageCacheMegabytes, bench.peakResident.load(), limit, kImageCacheMegabytes, bench.vramMegabytes);
    return 0;
}
