// What start-up joins the render engine to, checked inside the program's own start-up (in
// this process, headless): edits and modal dialogs stop playback, a scene switch clears the
// caches' scene entries, the caches render scene sources on the render workers, and every
// frame rolls the VRAM cache's per-frame count.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>

#include "app/ProjectText.h"
#include "app/Startup.h"
#include "cache/CacheService.h"
#include "edit/EditService.h"
#include "edit/UpdateSection.h"
#include "platform/ui/MainThread.h"
#include "plugin/OutputService.h"
#include "render/MoviePlayer.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/Text.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

namespace fs = std::filesystem;

namespace {

TEST(RenderWiring, StartUpJoinsThePlayerAndTheCachesToTheServicesAround)
{
    const fs::path picture = fs::temp_directory_path() / ("tarvok2-wiring-" + std::to_string(::getpid()) + ".png");
    QImage image(16, 8, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));

    bool checked = false;
    const int code = App::runProgram([&] {
        // Runs once the loop starts, whatever the checks below do.
        Platform::postToMainThread([] { Window::WindowService::get()->close(); });
        auto& edit = *Edit::EditService::get();
        auto& window = *Window::WindowService::get();
        auto& caches = *Cache::CacheService::get();
        auto& render = *Render::RenderService::get();
        auto& player = render.moviePlayer();
        edit.getCurrentScene()->lastFrame = 100;

        // Playing shows the busy-in-background cursor and keeps waveform builds back; an
        // edit stops playback before it takes the lock, and the arrow returns.
        auto& mouse = *Window::WindowMouseService::get();
        const auto& hooks = caches.getSceneHooks();
        ASSERT_TRUE(hooks.isMediaBusy);
        EXPECT_FALSE(hooks.isMediaBusy());
        player.play(false);
        ASSERT_TRUE(player.isPlaying());
        EXPECT_EQ(mouse.defaultCursor, Platform::CursorShape::AppStarting);
        EXPECT_EQ(mouse.appliedCursor, Platform::CursorShape::AppStarting);
        EXPECT_TRUE(hooks.isMediaBusy());
        {
            Edit::UpdateSection section;
            edit.beginEdit(section);
            EXPECT_FALSE(player.isPlaying());
        }
        EXPECT_EQ(mouse.defaultCursor, Platform::CursorShape::Arrow);
        EXPECT_EQ(mouse.appliedCursor, Platform::CursorShape::Arrow);
        EXPECT_FALSE(hooks.isMediaBusy());
        // So does a modal dialog's disabling of the windows.
        player.play(false);
        ASSERT_TRUE(player.isPlaying());
        window.enableWindows(window.disableWindows());
        EXPECT_FALSE(player.isPlaying());

        // The caches find the project's scenes and render them on the render workers.
        const int32_t id = edit.getCurrentScene()->id;
        ASSERT_TRUE(hooks.findScene);
        ASSERT_TRUE(hooks.findScene(id));
        EXPECT_EQ(hooks.findScene(id)->videoRate, edit.getCurrentScene()->videoRate);
        std::shared_ptr<Media::ImageBuffer> frame;
        hooks.renderSceneFrame(id, 0, [&](std::shared_ptr<Media::ImageBuffer> result) { frame = std::move(result); });
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width(), edit.getCurrentScene()->width);

        // A scene switch drops the scene-sourced entries of the image cache.
        auto& store = caches.getImageCache().getStore();
        const Cache::ImageCacheKey sceneKey{u"*" + System::Utf8ToWide(std::to_string(id)), 0};
        store.put(sceneKey, frame, 64);
        ASSERT_TRUE(store.find(sceneKey));
        edit.updateScene(id);
        EXPECT_FALSE(store.find(sceneKey));

        // Pictures handed out count for the frame being made; the next frame's start rolls
        // the count over.
        auto& vram = caches.getVramCache();
        // Frames queued before (the preview's, the player's last) start and roll the count
        // over first; this thread queues no new ones while it waits.
        render.videoWorker().frameWorker().waitAll();
        ASSERT_TRUE(vram.getImage(System::Utf8ToWide(picture.string())));
        ASSERT_GT(vram.getFrameBytes(), 0u);
        std::promise<void> rendered;
        render.videoWorker().requestTask(Render::kOneOffTask, 0,
            [&](int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { rendered.set_value(); });
        rendered.get_future().wait();
        EXPECT_EQ(vram.getFrameBytes(), 0u);
        EXPECT_GT(vram.getLastFrameBytes(), 0u);
        checked = true;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(checked);
    fs::remove(picture);
}

// The timeline's waveforms are not built while an export runs: a real export (the PNG
// writer, its save dialog answered) holds them back until its end reaches the main thread,
// and the next request after that builds the waveform.
TEST(RenderWiring, WaveformsWaitWhileAnExportRuns)
{
    const fs::path folder = fs::temp_directory_path() / ("tarvok2-export-wave-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path tone = folder / "tone.wav";
    const fs::path still = folder / "still.png";
    TestSupport::writeSine(tone, 2);
    ::setenv("TARVOK2_AUTOMATION_SAVE", still.c_str(), 1);

    bool checked = false;
    const int code = App::runProgram([&] {
        struct CloseAfter {
            ~CloseAfter() { Platform::postToMainThread([] { Window::WindowService::get()->close(); }); }
        } closeAfter;
        auto& output = *Plugin::OutputService::get();
        auto& waveforms = Cache::CacheService::get()->getWaveformCache();
        const std::u16string name = System::Utf8ToWide(tone.string());
        const auto built = [&] {
            waveforms.getWaveform(name, 0);
            waveforms.getStore().getWorker().waitAll();
            return waveforms.getWaveform(name, 0) != nullptr;
        };

        output.outputFile(output.findPlugin(u"PNGファイル出力"));
        ASSERT_TRUE(output.isExporting());
        // The export's end is an event command this thread has not run yet, so the export
        // lasts through both requests, however fast its worker is.
        EXPECT_FALSE(built());
        EXPECT_FALSE(built());

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (output.isExporting() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(output.isExporting());
        EXPECT_TRUE(fs::exists(still));
        EXPECT_TRUE(built());
        checked = true;
    });
    ::unsetenv("TARVOK2_AUTOMATION_SAVE");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(checked);
    std::error_code ec;
    fs::remove_all(folder, ec);
}

} // namespace
