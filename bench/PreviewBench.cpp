// The preview pane of the real program: a synthetic scrub move (the current frame changed,
// as a press on the ruler does) until the back buffer presented holds that frame, at
// 1920 x 1080 and 1280 x 720, beside the render's own time for the same frame measured in
// the same run (a preview task on the video worker, request to completion). Then 30 moves
// within half a second, which must leave one queued render and settle on the last frame,
// and the resident memory over 1,000 scrubs.
//
// Budgets on this machine (lavapipe): median under 50 ms at 1080p and 33 ms at 720p, the
// pane's share (scrub minus render) under 6 ms; memory flat.
#include <QApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "GpuBenchTiming.h"
#include "Resident.h"
#include "app/ProjectText.h"
#include "app/Startup.h"
#include "component/PreviewEditComponent.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "media/FrameImage.h"
#include "media/PixelFormat.h"
#include "media/PixelShader.h"
#include "media/RenderBuffer.h"
#include "platform/ui/MainThread.h"
#include "render/RenderService.h"
#include "render/RenderTaskType.h"
#include "render/RenderVideoWorker.h"
#include "system/EventService.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "window/WindowService.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void report(const char* what, double ours, const char* anchorName, double anchor, const char* budget)
{
    std::printf("%-40s %8.2f ms   %-30s %8.2f ms   ratio %.2f   (%s)\n", what, ours, anchorName, anchor,
        anchor > 0 ? ours / anchor : 0.0, budget);
}

using BenchMemory::residentKb;

// Figures over the whole frame, one moving across it, so every frame differs.
std::string project(int width, int height)
{
    using TestSupport::object;
    std::string text = TestSupport::sceneHeader(width, height);
    text += object(0, 0, 0, 299, {"図形\n図形の種類=四角形\nサイズ=" + std::to_string(height), "標準描画"});
    text += object(1, 1, 0, 299, {"図形\n図形の種類=円\nサイズ=200\n色=ff0000", "標準描画\nX=-600,600,直線移動,0"});
    text += object(2, 2, 0, 299, {"図形\n図形の種類=三角形\nサイズ=300\n色=00ff00", "標準描画\nY=-300,300,直線移動,0"});
    return text;
}

struct Result {
    double scrub = 0, render = 0;
    // The pane's first step alone: a rendered frame of the scene's size to the picture shown
    // (read back and converted on the render thread), wall and processor time, beside a
    // memcpy of the frame's working-format bytes.
    GpuBenchTiming::Timing picture;
    double pictureAnchor = 0;
    int renders = 0;
    int settled = -1;
    long memoryBefore = 0, memoryAfter = 0;
};

Result measure(const fs::path& path, bool memory)
{
    Result r;
    Edit::EditService::setArguments({u"tarvok2", System::Utf8ToWide(path.string())});
    App::runProgram([&] {
        struct CloseAfter {
            ~CloseAfter() { Platform::postToMainThread([] { Window::WindowService::get()->close(); }); }
        } closeAfter;
        auto& edit = *Edit::EditService::get();
        auto& events = *Event::EventService::get();
        auto& video = Render::RenderService::get()->videoWorker();
        int shown = -1, delivered = 0;
        const int owner = 0;
        // Called after the pane's own listener: the picture is drawn and presented by now.
        events.addListener<Event::kPreviewFrameReady>(&owner, [&](int type, int frame) {
            if (type == Render::kPreviewTask) {
                shown = frame;
                ++delivered;
            }
        });
        const auto waitShown = [&](int frame) {
            const auto deadline = Clock::now() + std::chrono::seconds(20);
            while (shown != frame && Clock::now() < deadline)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        };
        edit.setCurrentFrame(1);
        waitShown(1);

        std::vector<double> scrubs, renders;
        for (int i = 0; i < 30; ++i) {
            const int frame = 10 + i * 7;
            const auto start = Clock::now();
            edit.setCurrentFrame(frame);
            waitShown(frame);
            scrubs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            // The render alone, same frame, same worker.
            std::atomic<bool> done{false};
            const auto renderStart = Clock::now();
            video.requestTask(Render::kOneOffTask, frame,
                [&](int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { done = true; });
            while (!done)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            renders.push_back(std::chrono::duration<double, std::milli>(Clock::now() - renderStart).count());
        }
        r.scrub = median(scrubs);
        r.render = median(renders);
        {
            const Edit::Scene& scene = *edit.getCurrentScene();
            Media::RenderBuffer frame(Media::PixelFormat::kRGBA16F, {1, 0});
            frame.createTexture2D(uint32_t(scene.width), uint32_t(scene.height));
            Media::PixelShader unused;
            Media::FrameImage image(unused);
            r.picture = GpuBenchTiming::timePerRun([&] { image.update(frame); });
            const size_t bytes = size_t(scene.width) * size_t(scene.height) * 8;
            std::vector<uint8_t> from(bytes, 1), to(bytes);
            r.pictureAnchor = GpuBenchTiming::secondsPerRun([&] {
                std::memcpy(to.data(), from.data(), bytes);
                from[0] = to[bytes - 1];
            });
        }

        // 30 moves within half a second: each newer request replaces the queued one.
        video.frameWorker().waitAll();
        QCoreApplication::processEvents();
        delivered = 0;
        for (int i = 0; i < 30; ++i) {
            edit.setCurrentFrame(100 + i);
            std::this_thread::sleep_for(std::chrono::microseconds(16000));
            QCoreApplication::processEvents();
        }
        waitShown(129);
        r.renders = delivered;
        r.settled = shown;

        if (memory) {
            r.memoryBefore = residentKb();
            for (int i = 0; i < 1000; ++i) {
                const int frame = (i * 37) % 300;
                edit.setCurrentFrame(frame);
                waitShown(frame);
            }
            r.memoryAfter = residentKb();
        }
        events.removeListeners(&owner);
    });
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    std::string pattern = (fs::temp_directory_path() / "tarvok2-bench-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    ::setenv("XDG_DATA_HOME", (folder / "xdg").c_str(), 1);
    ::setenv("TARVOK2_AUTOMATION", "1", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::ofstream(folder / "hd.tvp2") << project(1920, 1080);
    std::ofstream(folder / "720.tvp2") << project(1280, 720);

    const Result hd = measure(folder / "hd.tvp2", false);
    const Result small = measure(folder / "720.tvp2", true);
    Edit::EditService::setArguments({});
    std::error_code ec;
    fs::remove_all(folder, ec);

    report("scrub to presented frame, 1920x1080", hd.scrub, "render of that frame", hd.render, "budget < 50 ms");
    report("pane's share, 1920x1080", hd.scrub - hd.render, "render of that frame", hd.render, "budget < 6 ms");
    report("scrub to presented frame, 1280x720", small.scrub, "render of that frame", small.render, "budget < 33 ms");
    report("pane's share, 1280x720", small.scrub - small.render, "render of that frame", small.render, "budget < 6 ms");
    for (const auto& [name, result] : {std::pair{"frame to picture, 1920x1080", &hd}, {"frame to picture, 1280x720", &small}})
        std::printf("%-40s %8.2f ms   memcpy of its frame %8.2f ms   (processor %.2f ms)\n", name,
            result->picture.seconds * 1e3, result->pictureAnchor * 1e3, result->picture.processor * 1e3);
    std::printf("30 moves in 0.5 s: %d renders delivered (1080p), settled on frame %d (expected 129)\n", hd.renders,
        hd.settled);
    std::printf("30 moves in 0.5 s: %d renders delivered (720p), settled on frame %d (expected 129)\n", small.renders,
        small.settled);
    std::printf("resident memory over 1,000 scrubs at 720p: %ld kB -> %ld kB (%+ld kB)\n", small.memoryBefore,
        small.memoryAfter, small.memoryAfter - small.memoryBefore);
    return 0;
}
