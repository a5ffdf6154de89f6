// The preview inside the program's own start-up (automation mode, a private data folder,
// the project on the command line): scrubbing the timeline renders the frame into the
// preview, and the transport bar plays it on the null voice with the level meter lit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QThread>
#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/MultiTrackMovie.h"
#include "app/ProjectText.h"
#include "component/EditComponent.h"
#include "component/LevelMeterControl.h"
#include "component/PreviewEditComponent.h"
#include "component/PreviewPlayerNavigateControl.h"
#include "component/TimelineFixture.h"
#include "component/ZoomButtonControl.h"
#include "control/ButtonControl.h"
#include "control/TrackBarControl.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemInteger.h"
#include "media/FrameImage.h"
#include "platform/draw/Canvas.h"
#include "platform/ui/TopWindow.h"
#include "render/MoviePlayer.h"
#include "render/RenderService.h"
#include "render/RenderTaskType.h"
#include "render/RenderVideoWorker.h"
#include "system/Logger.h"
#include "system/EventService.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "window/StyleBrushTable.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

namespace {

using Component::PreviewEditComponent;

class PreviewProgram : public TimelineTest::TimelineFixture {
protected:
    // p.tvp2: 640 x 360 at 30 fps; A and B figures on layers 0 and 1, C a white square
    // moving across on layer 2, D a 1 kHz sine at half scale on layer 3.
    void runProgram(const std::function<void()>& body)
    {
        using TestSupport::object;
        TestSupport::writeSine(makeFolder() / "sine.wav", 10);
        runProject(TestSupport::sceneHeader(640, 360)
                + object(0, 0, 0, 29, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画"})
                + object(1, 1, 40, 69, {"図形\n図形の種類=四角形\nサイズ=40", "標準描画"})
                + object(2, 2, 0, 60, {"図形\n図形の種類=四角形\nサイズ=40\n色=ffffff", "標準描画\nX=-300,300,直線移動,0"})
                + object(3, 3, 0, 299, {"音声ファイル\nファイル=" + (folder / "sine.wav").string(), "音声再生"}),
            body);
    }

    static PreviewEditComponent& preview() { return *System::Singleton<PreviewEditComponent>::get(); }
    static Platform::Canvas& backBuffer() { return Window::WindowService::get()->mainWindowHandle()->backBuffer(); }

    // Window pixels: below the main window's menu bar.
    static void windowMouse(QEvent::Type type, int x, int y, Qt::MouseButtons buttons, Qt::MouseButton button)
    {
        const QPointF p(x, y + Window::WindowService::get()->mainWindowHandle()->menuBarHeight());
        QMouseEvent e(type, p, widget()->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &e);
    }
    static void clickControl(const Window::WindowControl& control)
    {
        const auto& r = control.fullRect;
        const int x = r.x + r.width / 2, y = r.y + r.height / 2;
        Window::WindowMouseService::get()->lastPressPoint = -1;
        windowMouse(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton);
        windowMouse(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
        windowMouse(QEvent::MouseButtonRelease, x, y, Qt::NoButton, Qt::LeftButton);
    }
    static bool white(const Platform::DrawColor& c) { return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; }
    // The colour of a frame pixel as the preview shows it in the window.
    static Platform::DrawColor shownPixel(float fx, float fy)
    {
        auto& video = preview().picture().video();
        const auto& r = video.pictureRect;
        const float sx = (r.right - r.left) / 640.0f, sy = (r.bottom - r.top) / 360.0f;
        return backBuffer().pixel(video.fullRect.x + int(r.left + (fx + 0.5f) * sx),
            video.fullRect.y + int(r.top + (fy + 0.5f) * sy));
    }
    static Platform::DrawColor bitmapPixel(int x, int y) { return preview().picture().bitmap()->pixel(x, y); }
    // A window pixel is the style colour 0xRRGGBB.
    static bool is(const Platform::DrawColor& c, uint32_t rgb)
    {
        const float r = float((rgb >> 16) & 0xff) / 255, g = float((rgb >> 8) & 0xff) / 255, b = float(rgb & 0xff) / 255;
        return std::abs(c.r - r) < 0.02f && std::abs(c.g - g) < 0.02f && std::abs(c.b - b) < 0.02f;
    }
};

TEST_F(PreviewProgram, ScrubsAndPlaysWithTheMeterLit)
{
    runProgram([&] {
        auto& edit = *Edit::EditService::get();
        // Scrub: a press on the ruler at x 130 makes frame 20 current and the preview renders it.
        const auto& timeline = pane().clientRect;
        Window::WindowMouseService::get()->lastPressPoint = -1;
        windowMouse(QEvent::MouseMove, timeline.x + 130, timeline.y + 10, Qt::NoButton, Qt::NoButton);
        windowMouse(QEvent::MouseButtonPress, timeline.x + 130, timeline.y + 10, Qt::LeftButton, Qt::LeftButton);
        windowMouse(QEvent::MouseButtonRelease, timeline.x + 130, timeline.y + 10, Qt::NoButton, Qt::LeftButton);
        ASSERT_EQ(scene().cursorFrame, 20);
        ASSERT_TRUE(waitFor([] { return preview().picture().bitmap() && white(bitmapPixel(220, 180)); }))
            << "frame 20 reaches the preview";
        // C's square (40 px) is centred at (220, 180): white inside, not beyond its edges.
        EXPECT_TRUE(white(bitmapPixel(201, 161)));
        EXPECT_TRUE(white(bitmapPixel(238, 198)));
        EXPECT_FALSE(white(bitmapPixel(197, 180)));
        EXPECT_FALSE(white(bitmapPixel(243, 180)));
        EXPECT_FALSE(white(bitmapPixel(220, 157)));
        // The window shows the same picture where the pane placed it.
        EXPECT_TRUE(white(shownPixel(220, 180)));
        EXPECT_FALSE(white(shownPixel(180, 180)));

        // Play on the null voice: the meter's left bar is lit to the sine's peak (-6.02 dB).
        auto& player = Render::RenderService::get()->moviePlayer();
        auto& transport = preview().transport();
        clickControl(transport.button(Component::PlayerNavigateControl::kPlay));
        ASSERT_TRUE(player.isPlaying());
        EXPECT_TRUE(waitFor([] { return logHas("start audio player"); }));
        auto& meter = preview().levelMeter();
        ASSERT_TRUE(waitFor([&] { return meter.getLevels()[0] > -7.0f; })) << meter.getLevels()[0];
        const int32_t H = meter.barHeight;
        const int32_t lit = int32_t(std::lround(H * (60.0 - 6.02) / 60.0));
        preview().drawControls({&meter});
        const auto& m = meter.fullRect;
        const auto row = [&](int height) { return backBuffer().pixel(m.x + 4, m.y + m.height - height); };
        // Lit in the yellow zone's lit colour up to the peak's height, within a pixel, and in
        // its unlit colour above it.
        const auto near = [](const Platform::DrawColor& c, uint32_t rgb) {
            const float r = float((rgb >> 16) & 0xff) / 255, g = float((rgb >> 8) & 0xff) / 255, b = float(rgb & 0xff) / 255;
            return std::abs(c.r - r) < 0.02f && std::abs(c.g - g) < 0.02f && std::abs(c.b - b) < 0.02f;
        };
        EXPECT_TRUE(near(row(lit - 1), 0xffd030)) << "lit below " << lit << " of " << H;
        EXPECT_TRUE(near(row(lit + 2), 0x4a421a)) << "unlit above " << lit << " of " << H;

        // Pause keeps the frame shown; stop returns to where playback began.
        ASSERT_TRUE(waitFor([&] { return player.getStatistics().shown > 3; }));
        clickControl(transport.button(Component::PlayerNavigateControl::kPlay));
        ASSERT_FALSE(player.isPlaying());
        const int32_t paused = scene().cursorFrame;
        EXPECT_GT(paused, 20);
        edit.setCurrentFrame(20);
        ASSERT_TRUE(waitFor([] { return white(bitmapPixel(220, 180)); }));
        clickControl(transport.button(Component::PlayerNavigateControl::kPlay));
        ASSERT_TRUE(waitFor([&] { return player.getStatistics().shown > 3; }));
        clickControl(transport.button(Component::PlayerNavigateControl::kStop));
        EXPECT_FALSE(player.isPlaying());
        EXPECT_EQ(scene().cursorFrame, 20);
        // After playback the meter falls back to -60.
        EXPECT_EQ(meter.getLevels()[0], -60.0f);

        // A frame with a zero side is no picture: the area keeps no bitmap and still paints.
        const uint8_t pixels[16] = {};
        preview().picture().updateBitmap(pixels, 0, 2, 8);
        EXPECT_EQ(preview().picture().bitmap(), nullptr);
        preview().picture().updateBitmap(pixels, 2, 0, 8);
        EXPECT_EQ(preview().picture().bitmap(), nullptr);
        preview().draw();
        EXPECT_TRUE(preview().picture().video().pictureRect.empty());
    });
}

TEST_F(PreviewProgram, TwoCompletionsBeforeTheMainThreadShowTheNewerFrame)
{
    runProgram([&] {
        auto& hooks = Component::previewAnchorHooks();
        // The program's own binding comes back after the count.
        struct Rebind {
            Component::PreviewAnchorHooks saved = Component::previewAnchorHooks();
            ~Rebind() { Component::previewAnchorHooks() = saved; }
        } rebind;
        int handedOver = 0, taken = 0;
        hooks.handOver = [&](Anchor::AnchorList& rendered, Anchor::AnchorList& handOver) {
            ++handedOver;
            rebind.saved.handOver(rendered, handOver);
        };
        hooks.takeOver = [&](Anchor::AnchorList& handOver, Anchor::AnchorList& picture) {
            ++taken;
            rebind.saved.takeOver(handOver, picture);
        };
        auto& video = Render::RenderService::get()->videoWorker();
        video.frameWorker().waitAll();
        QCoreApplication::processEvents();
        handedOver = taken = 0;
        // Both renders complete before the main thread takes either command.
        preview().requestFrame(75);
        video.frameWorker().waitAll();
        preview().requestFrame(20);
        video.frameWorker().waitAll();
        EXPECT_EQ(handedOver, 2);
        EXPECT_EQ(taken, 0);
        // The first command (frame 75's) already shows frame 20 and takes its handles once.
        preview().onFrameReady(Render::kPreviewTask, 75);
        ASSERT_NE(preview().picture().bitmap(), nullptr);
        EXPECT_TRUE(white(bitmapPixel(220, 180)));
        EXPECT_EQ(taken, 1);
        // The second rebuilds the same picture and leaves the handles as they are.
        preview().onFrameReady(Render::kPreviewTask, 20);
        EXPECT_TRUE(white(bitmapPixel(220, 180)));
        EXPECT_EQ(taken, 1);
    });
}

TEST_F(PreviewProgram, ZoomsPansAndPlacesDroppedFiles)
{
    runProgram([&] {
        auto& pane = preview();
        // The zoom list of the installation: fit first, then percentages.
        const auto entries = pane.zoomEntries();
        ASSERT_GE(entries.size(), 3u);
        EXPECT_EQ(entries[0].text, u"WindowSize");
        EXPECT_TRUE(entries[0].checked);
        EXPECT_EQ(entries[1].text, u"25%");
        // Dragging the zoom button up 20 pixels from 100 % gives 110 %.
        pane.setDisplayZoom(100);
        auto& button = pane.transport().zoomButton();
        const auto& r = button.fullRect;
        const int x = r.x + r.width / 2, y = r.y + r.height / 2;
        Window::WindowMouseService::get()->lastPressPoint = -1;
        windowMouse(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton);
        windowMouse(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
        windowMouse(QEvent::MouseMove, x, y - 20, Qt::LeftButton, Qt::NoButton);
        windowMouse(QEvent::MouseButtonRelease, x, y - 20, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(pane.displayZoom, 110);

        // Frame 20 at 400 % overflows the area: both bars show, and scrolling moves the
        // picture by whole pixels; back to fit they are gone.
        Edit::EditService::get()->setCurrentFrame(20);
        ASSERT_TRUE(waitFor([] { return preview().picture().bitmap() && white(bitmapPixel(220, 180)); }));
        pane.setDisplayZoom(400);
        auto& picture = pane.picture();
        EXPECT_TRUE(picture.scrollBarsShown());
        picture.scrollTo(100, 50);
        const auto& rect = picture.video().pictureRect;
        EXPECT_EQ(rect.left, -float(picture.scrollX()));
        EXPECT_EQ(rect.top, -float(picture.scrollY()));
        EXPECT_EQ(picture.scrollX(), 100);
        EXPECT_EQ(rect.right - rect.left, 2560.0f);
        // The right button pans: the picture follows the pointer from where it was.
        picture.scrollTo(100, 50);
        Window::WindowMouseService::get()->lastPressPoint = -1;
        windowMouse(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton);
        windowMouse(QEvent::MouseButtonPress, x, y, Qt::RightButton, Qt::RightButton);
        windowMouse(QEvent::MouseMove, x - 30, y - 20, Qt::RightButton, Qt::NoButton);
        windowMouse(QEvent::MouseButtonRelease, x - 30, y - 20, Qt::NoButton, Qt::RightButton);
        EXPECT_EQ(picture.scrollX(), 130);
        EXPECT_EQ(picture.scrollY(), 70);
        EXPECT_EQ(pane.displayZoom, 400) << "a pan keeps the zoom";
        pane.setDisplayZoom(0);
        EXPECT_FALSE(picture.scrollBarsShown());
        EXPECT_EQ(picture.scrollX(), 0);

        // From fit, a zoom drag starts at the fitting percentage, not at 0.
        const int32_t fit = pane.getFitZoom();
        ASSERT_GT(fit, 10);
        Window::WindowMouseService::get()->lastPressPoint = -1;
        windowMouse(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton);
        windowMouse(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
        windowMouse(QEvent::MouseMove, x, y - 20, Qt::LeftButton, Qt::NoButton);
        windowMouse(QEvent::MouseButtonRelease, x, y - 20, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(pane.displayZoom, int32_t(std::lround(std::pow(1.01, 10) * fit))) << "fit " << fit;
        pane.setDisplayZoom(0);

        // Three pictures dropped at the current frame go to the first free layer and down.
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            QImage image(16, 16, QImage::Format_RGBA8888);
            image.fill(Qt::green);
            image.save(QString::fromStdString((folder / name).string()));
        }
        Edit::EditService::get()->setCurrentFrame(50);
        std::vector<std::u16string> files;
        for (const char* name : {"a.png", "b.png", "c.png"})
            files.push_back(System::Utf8ToWide((folder / name).string()));
        EXPECT_EQ(PreviewEditComponent::dropHint(files), u"レイヤーに追加");
        EXPECT_EQ(PreviewEditComponent::dropHint({}), u"");
        EXPECT_FALSE(pane.dropFiles({})) << "an empty drop places nothing";
        ASSERT_TRUE(pane.dropFiles(files));
        // A ends at 29, so layer 0 is the first free one at 50: the pictures go to layers
        // 0, 1 and 2 (where B and C are, the command finds the new ones room), not further down.
        for (int layer : {0, 1, 2})
            EXPECT_EQ(scene().getLayerEntry(layer).objects.size(), 2u) << layer;
        EXPECT_EQ(scene().getLayerEntry(3).objects.size(), 1u);
        const auto& first = scene().getLayerEntry(0).objects;
        EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](const auto& o) { return o->start == 50; }));
    });
}

// A frame shown reduced to a new size (the preview reduces it itself) and the frames after it
// (their images bring their reductions): the pictures of a frame the preview no longer shows
// serve the frames that follow or leave the process. Held, every frame after would take new
// memory for its picture and its reduction.
TEST_F(PreviewProgram, PicturesOfAFrameNoLongerShownServeTheFramesAfterIt)
{
    runProgram([&] {
        auto& pane = preview();
        auto& picture = pane.picture();
        // The white square C crosses the frame: at frame f its centre is at 20 + 10 f.
        const auto show = [&](int frame) {
            Edit::EditService::get()->setCurrentFrame(frame);
            return waitFor([&] { return picture.bitmap() && white(bitmapPixel(20 + 10 * frame, 180)); });
        };
        ASSERT_TRUE(show(10));
        const int32_t zoom = pane.getFitZoom() == 50 ? 25 : 50;
        pane.setDisplayZoom(zoom);
        ASSERT_NE(picture.reduction(), nullptr);
        ASSERT_EQ(picture.reduction()->width(), 640 * zoom / 100);
        const uint8_t* firstPicture = picture.bitmap()->bits();
        const uint8_t* firstReduction = picture.reduction()->bits();
        std::vector<const uint8_t*> later;
        for (int frame : {20, 40, 50, 45}) {
            ASSERT_TRUE(show(frame)) << frame;
            ASSERT_NE(picture.reduction(), nullptr);
            later.push_back(picture.bitmap()->bits());
            later.push_back(picture.reduction()->bits());
        }
        const auto mapped = [](const uint8_t* block) {
            const auto page = uintptr_t(::sysconf(_SC_PAGESIZE));
            return ::msync(reinterpret_cast<void*>(uintptr_t(block) / page * page), 1, MS_ASYNC) == 0;
        };
        for (const uint8_t* first : {firstPicture, firstReduction})
            EXPECT_TRUE(std::find(later.begin(), later.end(), first) != later.end() || !mapped(first))
                << (first == firstPicture ? "the first picture" : "its reduction") << " is still held";
        pane.setDisplayZoom(0);
    });
}

// Play from the transport bar: the pictures the player's queue will hold are made as play is
// pressed (its 15 frames and the 4 on their way or shown), so no frame makes its own, and so are
// the render targets its first frames draw into. Once the playback has ended the pictures go,
// but for the spare kept outside a playback and the picture the preview shows. Kept, an idle
// program would hold a playback's worth of frames (at 4K, over half a gigabyte).
TEST_F(PreviewProgram, PlaybackMakesItsPicturesAsPlayIsPressedAndLetsThemGoAtItsEnd)
{
    // Two seconds of a white square crossing the frame (its centre at x 20 on frame 0): every
    // frame differs, and each one queued is shown before playback ends by itself.
    runProject(TestSupport::sceneHeader(640, 360)
            + TestSupport::object(0, 0, 0, 59, {"図形\n図形の種類=四角形\nサイズ=40\n色=ffffff", "標準描画\nX=-300,300,直線移動,0"}),
        [&] {
        auto& player = Render::RenderService::get()->moviePlayer();
        auto& transport = preview().transport();
        ASSERT_TRUE(waitFor([] { return preview().picture().bitmap() && white(bitmapPixel(20, 180)); }));
        std::set<const uint8_t*> shown;
        const int owner = 0;
        Event::EventService::get()->addListener<Event::kPreviewFrameReady>(&owner, [&](int kind, int) {
            if (const auto* image = kind == 2 ? player.getShownImage() : nullptr)
                if (const auto picture = image->picture())
                    shown.insert(picture->bits());
        });
        const auto before = Media::FrameImage::pictureCounts();
        clickControl(transport.button(Component::PlayerNavigateControl::kPlay));
        ASSERT_TRUE(player.isPlaying());
        EXPECT_TRUE(waitFor([] { return logHas("making 19 frame pictures of 640x360 for the playback"); }));
        EXPECT_TRUE(waitFor([] { return logHas("4 render targets of 640x360 ready"); }));
        ASSERT_TRUE(waitFor([&] { return !player.isPlaying(); })) << "playback ends after frame 59";
        Event::EventService::get()->removeListeners(&owner);
        const auto after = Media::FrameImage::pictureCounts();
        EXPECT_GT(after.madeForPlayback, before.madeForPlayback);
        EXPECT_EQ(after.madeForFrames, before.madeForFrames) << "a frame found no picture ready";
        EXPECT_TRUE(waitFor([] { return logHas("0 made by frames that found none"); }));
        // The preview shows frame 0 again from a picture of its own.
        Edit::EditService::get()->setCurrentFrame(0);
        ASSERT_TRUE(waitFor([] { return white(bitmapPixel(20, 180)); }));
        Render::RenderService::get()->videoWorker().frameWorker().waitAll();
        QCoreApplication::processEvents();
        const auto mapped = [](const uint8_t* block) {
            const auto page = uintptr_t(::sysconf(_SC_PAGESIZE));
            return ::msync(reinterpret_cast<void*>(uintptr_t(block) / page * page), 1, MS_ASYNC) == 0;
        };
        ASSERT_GT(shown.size(), 15u);
        EXPECT_LE(std::count_if(shown.begin(), shown.end(), mapped), 2) << "of " << shown.size() << " pictures shown";
    });
}

TEST_F(PreviewProgram, HiddenRendersNothingUntilShown)
{
    runProgram([&] {
        auto& edit = *Edit::EditService::get();
        auto& video = Render::RenderService::get()->videoWorker();
        edit.setCurrentFrame(20);
        ASSERT_TRUE(waitFor([] { return preview().picture().bitmap() && white(bitmapPixel(220, 180)); }));
        int delivered = 0;
        const int owner = 0;
        Event::EventService::get()->addListener<Event::kPreviewFrameReady>(&owner, [&](int, int) { ++delivered; });
        preview().setVisible(false);
        video.frameWorker().waitAll();
        QCoreApplication::processEvents();
        delivered = 0;
        edit.setCurrentFrame(75);
        video.frameWorker().waitAll();
        QCoreApplication::processEvents();
        EXPECT_EQ(delivered, 0) << "a hidden preview requests nothing";
        EXPECT_TRUE(white(bitmapPixel(220, 180)));
        // Shown again, it renders the current frame at once: nothing is drawn at frame 75.
        preview().setVisible(true);
        EXPECT_TRUE(waitFor([] { return !white(bitmapPixel(220, 180)) && !white(bitmapPixel(320, 180)); }));
        Event::EventService::get()->removeListeners(&owner);
    });
}

TEST_F(PreviewProgram, CopiesTheFrameAndSetsTheRangeFromTheTransportBar)
{
    runProgram([&] {
        auto& edit = *Edit::EditService::get();
        auto& transport = preview().transport();
        using Nav = Component::PlayerNavigateControl;
        // No range: the end button selects from frame 0 to the cursor.
        edit.setCurrentFrame(30);
        clickControl(transport.button(Nav::kRangeEnd));
        EXPECT_EQ(std::pair(scene().rangeStart, scene().rangeEnd), std::pair(0, 30));
        // The start button after the range's end: the end becomes the scene's last frame.
        edit.setCurrentFrame(40);
        clickControl(transport.button(Nav::kRangeStart));
        EXPECT_EQ(std::pair(scene().rangeStart, scene().rangeEnd), std::pair(40, scene().lastFrame));
        // At frame 0 the frame-back button is disabled, at the last frame the frame-forward one.
        edit.setCurrentFrame(0);
        EXPECT_FALSE(transport.button(Nav::kPrevFrame).enabled);
        EXPECT_TRUE(transport.button(Nav::kNextFrame).enabled);
        edit.setCurrentFrame(scene().lastFrame);
        EXPECT_TRUE(transport.button(Nav::kPrevFrame).enabled);
        EXPECT_FALSE(transport.button(Nav::kNextFrame).enabled);

        // The frame onto the clipboard through the one-off render and event command 8.
        QApplication::clipboard()->clear();
        edit.setCurrentFrame(20);
        preview().copyImage(false);
        EXPECT_TRUE(waitFor([] { return !QApplication::clipboard()->image().isNull(); }));
        const QImage copied = QApplication::clipboard()->image();
        EXPECT_EQ(copied.size(), QSize(640, 360));
        EXPECT_EQ(QColor(copied.pixel(220, 180)), QColor(Qt::white));
    });
}

// The seek bar marks the timeline's visible span over its height (TrackBarRange, 2f4f6f) and
// the frame range selection over the groove (FrameRangeSelect, 3d6f9f, as on the ruler).
TEST_F(PreviewProgram, TheSeekBarMarksTheVisibleSpanAndTheSelectionInTheirColours)
{
    runProgram([&] {
        auto& transport = preview().transport();
        Edit::EditService::get()->setCurrentFrame(30);
        clickControl(transport.button(Component::PlayerNavigateControl::kRangeEnd));
        ASSERT_EQ(std::pair(scene().rangeStart, scene().rangeEnd), std::pair(0, 30));
        const auto& bar = transport.seekBar();
        const int visibleEnd = std::min(scene().displayFrame + scene().displayFrameOffset, bar.maximum);
        ASSERT_GT(visibleEnd, 60) << "the timeline shows too few frames";
        const auto at = [&](int frame, int y) {
            const float x = float(bar.trackWidth) * float(frame) / float(bar.maximum - bar.minimum + 1) + bar.k;
            return backBuffer().pixel(bar.fullRect.x + int(x), bar.fullRect.y + y);
        };
        const int groove = bar.fullRect.height / 2, top = 2, outside = visibleEnd - 10;
        EXPECT_TRUE(is(at(15, groove), 0x3d6f9f)) << "the selection over the groove";
        EXPECT_TRUE(is(at(outside, top), 0x2f4f6f)) << "the visible span over the bar";
        EXPECT_FALSE(is(at(outside, groove), 0x3d6f9f)) << "the visible span is no selection";
    });
}

// A movie dropped on the preview has its sound split off when the timeline's option is on
// now, though it was off when the program started.
TEST_F(PreviewProgram, ADroppedMovieFollowsTheTimelinesSeparateAudioOptionAsItIsNow)
{
    runProgram([&] {
        const std::string movie = (folder / "movie.avi").string();
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=30",
                                   "-f", "lavfi", "-i", "sine=sample_rate=48000", "-t", "1", "-c:v", "mjpeg", "-c:a",
                                   "pcm_s16le", QString::fromStdString(movie)});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << "ffmpeg could not make the movie";
        auto count = [] {
            size_t n = 0;
            for (int layer = 0; layer <= scene().lastLayer + 1; ++layer)
                n += scene().getLayerEntry(layer).objects.size();
            return n;
        };
        auto* timeline = System::Singleton<Component::EditComponent>::get();
        ASSERT_NE(timeline, nullptr);
        Edit::EditService::get()->setCurrentFrame(100);
        const size_t before = count();
        // What the timeline's option menu switches.
        timeline->separateVideoAudio = 1;
        ASSERT_TRUE(preview().dropFiles({System::Utf8ToWide(movie)}));
        EXPECT_EQ(count(), before + 2) << "the movie and its sound apart";
        // A movie with three sound tracks: one sound object a track, each playing its own.
        const std::string tracks = (std::filesystem::path(movie).parent_path() / "tracks.avi").string();
        ASSERT_TRUE(TestSupport::writeThreeTrackAvi(tracks)) << "ffmpeg could not make the movie";
        ASSERT_TRUE(preview().dropFiles({System::Utf8ToWide(tracks)}));
        EXPECT_EQ(count(), before + 2 + 4) << "the movie and its three tracks apart";
        std::vector<int32_t> chosen;
        for (int layer = 0; layer <= scene().lastLayer; ++layer)
            for (const auto& object : scene().getLayerEntry(layer).objects)
                if (object->effects.size() == 2 && object->effects[1]->name == std::u16string(u"音声再生"))
                    if (auto* track = dynamic_cast<Effect::EffectItemInteger*>(object->effects[0]->findItem(u"トラック")))
                        chosen.push_back(track->value);
        // The last three, below the sounds before them.
        ASSERT_GE(chosen.size(), 3u);
        EXPECT_EQ(std::vector<int32_t>(chosen.end() - 3, chosen.end()), (std::vector<int32_t>{0, 1, 2}));
    });
}

TEST_F(PreviewProgram, TheMeterLightsItsZonesUpToThePeak)
{
    runProgram([&] {
        auto& meter = preview().levelMeter();
        const auto& m = meter.fullRect;
        const auto colourAt = [&](int height) { return backBuffer().pixel(m.x + 4, m.y + m.height - 1 - height); };
        struct Case {
            float peak;
            uint32_t belowRed, aboveRed, bottom;
        };
        // Red threshold -3 dB, yellow -20 dB (the player's defaults).
        const Case cases[] = {
            {-3.0f, 0xffd030, 0x4a1a1a, 0x30e060},  // exactly at red: green and yellow whole, red unlit
            {0.0f, 0xffd030, 0xff3030, 0x30e060},   // above it: red lit up to the peak
            {-60.0f, 0x4a421a, 0x4a1a1a, 0x1a4a26}, // silence lights nothing
        };
        for (const Case& c : cases) {
            meter.setLevels({c.peak, -60, -60, -60, c.peak, -60, -60, -60});
            preview().drawControls({&meter});
            const int red = meter.redHeight;
            EXPECT_TRUE(is(colourAt(red - 2), c.belowRed)) << c.peak;
            EXPECT_TRUE(is(colourAt(red + 1), c.aboveRed)) << c.peak;
            EXPECT_TRUE(is(colourAt(4), c.bottom)) << c.peak;
        }
    });
}

} // namespace
