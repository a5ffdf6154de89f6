// What start-up joins the render engine to, checked inside the program's own start-up (in
// this process, headless): edits and modal dialogs stop playback, a scene switch clears the
// caches' scene entries, the caches render scene sources on the render workers, and every
// frame rolls the VRAM cache's per-frame count.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <future>

#include "app/Startup.h"
#include "cache/CacheService.h"
#include "edit/EditService.h"
#include "edit/UpdateSection.h"
#include "platform/ui/MainThread.h"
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

} // namespace
