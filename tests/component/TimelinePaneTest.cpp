// The timeline pane's view state and what its rows paint, inside the running program.
#include "component/TimelineFixture.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <cmath>
#include <cstdlib>

#include "component/TimeGaugeControl.h"
#include "control/ScrollBarControl.h"
#include "platform/ui/TopWindow.h"
#include "system/EventService.h"
#include "undo/UndoService.h"
#include "window/ToolTips.h"

using namespace TimelineTest;

namespace {

// The colour of a pixel of the object rows in the main window's back buffer.
Platform::DrawColor rowPixel(int x, int y)
{
    const auto& r = TimelineFixture::pane().objectArea().fullRect;
    return Window::WindowService::get()->mainWindowHandle()->backBuffer().pixel(r.x + x, r.y + y);
}

bool isColor(const Platform::DrawColor& c, uint32_t rgb)
{
    auto channel = [&](int shift) { return float((rgb >> shift) & 0xff) / 255.0f; };
    return std::abs(c.r - channel(16)) < 3.0f / 255 && std::abs(c.g - channel(8)) < 3.0f / 255
        && std::abs(c.b - channel(0)) < 3.0f / 255;
}

TEST_F(TimelineFixture, VisibleCountsRangesAndFollowingTheCursor)
{
    run({{0, 0, 2999}, {5, 0, 9}}, [&] {
        auto& p = pane();
        auto& s = scene();
        // A pane as narrow as the header and the bar shows one frame; narrower, none.
        const Window::Rect kept = p.clientRect;
        p.clientRect.width = p.layerHeaderWidth + p.scrollBarSize;
        p.setDisplayFrame(0, true);
        EXPECT_EQ(p.visibleFrames, 1);
        p.clientRect.width -= 1;
        p.setDisplayFrame(0, true);
        EXPECT_EQ(p.visibleFrames, 0);
        p.clientRect = kept;
        p.resize();

        // Layers beyond the range clamp to the last full view.
        p.scrollTo(1000, 0);
        EXPECT_EQ(s.displayLayer, std::max(0, p.layerRange - p.visibleLayers));
        p.scrollTo(0, 0);

        // A cursor outside the view is centred; a played frame outside it becomes the first:
        // the frame shown, though the player has moved on meanwhile.
        Edit::EditService::get()->setCurrentFrame(2000);
        EXPECT_EQ(s.displayFrame, 2000 - p.visibleFrames / 2);
        s.playFrame = 100 + p.visibleFrames + 50;
        Event::EventService::get()->list<Event::kPreviewFrameReady>().fire(2, 100);
        EXPECT_EQ(s.displayFrame, 100);
        Event::EventService::get()->list<Event::kPreviewFrameReady>().fire(1, 2900);
        EXPECT_EQ(s.displayFrame, 100) << "a preview frame does not scroll";
    });
}

TEST_F(TimelineFixture, ScrollStripMovesToTheTopWithoutARestart)
{
    run({{0, 0, 9}}, [&] {
        auto& p = pane();
        const int bottom = p.horizontalScrollBar().fullRect.y;
        auto toggle = [&p] {
            std::vector<Window::MenuEntry> menu;
            p.addWindowMenu(menu);
            for (const auto& e : menu)
                for (const auto& sub : e.submenu)
                    if (sub.text == u"スクロールバーを上側に表示")
                        sub.action();
        };
        toggle();
        EXPECT_LT(p.horizontalScrollBar().fullRect.y, bottom);
        EXPECT_EQ(p.horizontalScrollBar().fullRect.y, p.clientRect.y);
        EXPECT_GT(p.objectArea().fullRect.y, p.horizontalScrollBar().fullRect.y);
        toggle();
        EXPECT_EQ(p.horizontalScrollBar().fullRect.y, bottom);
    });
}

TEST_F(TimelineFixture, RowsPaintBarsByWidthSelectionAndLayerState)
{
    run({{0, 100, 100}, {0, 102, 104}, {1, 0, 99}, {2, 0, 1}, {3, 0, 49}}, [&] {
        auto& p = pane();
        auto& s = scene();
        // Zoom 20: 500 frames a pixel. The one-frame object still shows one pixel of bar,
        // and the next object, in the same column, adds nothing.
        p.setZoom(20);
        p.draw();
        EXPECT_FALSE(isColor(rowPixel(0, 15), 0x242424)) << "a one-frame bar is a pixel wide";
        const auto after = rowPixel(1, 15), ground = rowPixel(10, 15);
        EXPECT_TRUE(after.r == ground.r && after.g == ground.g && after.b == ground.b);
        p.setZoom(10000);

        // Selected objects are solid; a hidden layer's row and names are greyed.
        s.selection.add(at(1), s);
        s.getLayerEntry(3).layer->hide = true;
        p.draw();
        EXPECT_TRUE(isColor(rowPixel(50, 30 + 8), 0x5a8fd0)) << "ObjectVideoSelect";
        EXPECT_TRUE(isColor(rowPixel(80, 90 + 3), 0x1a1a1a)) << "a hidden layer's row is LayerDisable";
        bool greyText = false, lightText = false;
        for (int x = 4; x < 46; ++x)
            for (int y = 90 + 6; y < 120; ++y) {
                greyText = greyText || isColor(rowPixel(x, y), 0x7a7a7a);
                lightText = lightText || isColor(rowPixel(x, y), 0xe0e0e0);
            }
        EXPECT_TRUE(greyText) << "the name on a hidden layer is TextDisable";
        EXPECT_FALSE(lightText);
        // Two frames are two pixels: no room for a name.
        for (int x = 0; x < 2; ++x)
            for (int y = 60 + 6; y < 90; ++y)
                EXPECT_FALSE(isColor(rowPixel(x, y), 0xe0e0e0)) << x << "," << y;
    });
}

// The scene button names the scene; resting the pointer on it tells the scene's settings.
TEST_F(TimelineFixture, RestingOnTheSceneButtonTellsTheScene)
{
    run({{0, 0, 59}}, [&] {
        // The button fills the corner above the layer headers.
        const auto& r = pane().clientRect;
        Window::ToolTips::hide();
        const int x = r.x + pane().layerHeaderWidth / 2, y = r.y + pane().timeGaugeHeight / 2;
        mouseAt(QEvent::MouseMove, QPointF(x - 2, y - 1), Qt::NoButton);
        mouseAt(QEvent::MouseMove, QPointF(x, y), Qt::NoButton);
        EXPECT_TRUE(waitFor([] { return Window::ToolTips::isVisible(); }));
        EXPECT_EQ(Window::ToolTips::shownText(), scene().infoText());
        Window::ToolTips::hide();
    });
}

// A header dragged away and back, with the real mouse: nothing moved, so nothing to undo;
// a click without a drag hides the layer, with Control it selects the layer's objects.
TEST_F(TimelineFixture, HeaderPressesMoveHideAndSelect)
{
    run({{0, 0, 9}, {1, 20, 29}}, [&] {
        auto& headers = pane().layerHeaders();
        const int lh = pane().layerHeight;
        auto* undo = Undo::UndoService::get();
        ASSERT_FALSE(undo->canUndo());
        Window::WindowMouseService::get()->lastPressPoint = -1;
        mouseOn(headers, QEvent::MouseMove, 20, 5, Qt::NoButton, Qt::NoButton);
        mouseOn(headers, QEvent::MouseButtonPress, 20, 5, Qt::LeftButton, Qt::LeftButton);
        mouseOn(headers, QEvent::MouseMove, 20, lh + 5, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(at(1)->start, 0) << "the layer moved down with its object";
        mouseOn(headers, QEvent::MouseMove, 20, 5, Qt::LeftButton, Qt::NoButton);
        mouseOn(headers, QEvent::MouseButtonRelease, 20, 5, Qt::NoButton, Qt::LeftButton);
        settle();
        EXPECT_EQ(at(0)->start, 0);
        EXPECT_FALSE(undo->canUndo()) << "a move back to the start leaves no step";

        Window::WindowMouseService::get()->lastPressPoint = -1;
        mouseOn(headers, QEvent::MouseMove, 20, lh + 5, Qt::NoButton, Qt::NoButton);
        mouseOn(headers, QEvent::MouseButtonPress, 20, lh + 5, Qt::LeftButton, Qt::LeftButton);
        mouseOn(headers, QEvent::MouseButtonRelease, 20, lh + 5, Qt::NoButton, Qt::LeftButton);
        settle();
        EXPECT_TRUE(scene().getLayerEntry(1).layer->hide);
        EXPECT_EQ(scene().currentLayer, 1);
    });
}

// The current layer is announced as it was asked for: a header press, and a layer past the
// scene's last layer entry, which the scene keeps as its last entry.
TEST_F(TimelineFixture, TheCurrentLayerIsAnnouncedAsAskedFor)
{
    run({{0, 0, 9}, {1, 20, 29}}, [&] {
        auto& headers = pane().layerHeaders();
        const int lh = pane().layerHeight;
        std::vector<int> heard;
        const int listener = 0;
        auto* events = Event::EventService::get();
        events->addListener<Event::kCurrentLayerChanged>(&listener, [&](int layer) { heard.push_back(layer); });
        Window::WindowMouseService::get()->lastPressPoint = -1;
        mouseOn(headers, QEvent::MouseMove, 20, 2 * lh + 5, Qt::NoButton, Qt::NoButton);
        mouseOn(headers, QEvent::MouseButtonPress, 20, 2 * lh + 5, Qt::LeftButton, Qt::LeftButton);
        mouseOn(headers, QEvent::MouseButtonRelease, 20, 2 * lh + 5, Qt::NoButton, Qt::LeftButton);
        settle();
        EXPECT_EQ(scene().currentLayer, 2);
        const int past = int(scene().layers.size()) + 3;
        EXPECT_TRUE(pane().setCurrentLayer(past));
        events->removeListeners(&listener);
        EXPECT_EQ(heard, (std::vector<int>{2, past}));
        EXPECT_EQ(scene().currentLayer, int(scene().layers.size()) - 1);
    });
}

// The scene button's menu is a choice of one: every scene carries the radio mark's place and
// the current one has it. The real click opens the menu; it is read while it is up.
TEST_F(TimelineFixture, TheSceneButtonsMenuIsAChoiceOfOneScene)
{
    ::setenv("TARVOK2_AUTOMATION_MENUS", "1", 1);
    runProject(TestSupport::sceneHeader(640, 360) + "[scene.1]\nscene=1\nname=Sub\nvideo.width=640\n"
            "video.height=360\nvideo.rate=30\nvideo.scale=1\n", [&] {
        std::vector<std::string> shown; // "text:exclusive:checked" per item
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* a : menu->actions())
                shown.push_back(a->text().toStdString() + ":"
                    + (a->actionGroup() && a->actionGroup()->isExclusive() ? "radio" : "plain") + ":"
                    + (a->isChecked() ? "on" : "off"));
            menu->close();
        });
        poll.start(20);
        const auto& r = pane().clientRect;
        const QPointF centre(r.x + pane().layerHeaderWidth / 2, r.y + pane().timeGaugeHeight / 2);
        Window::WindowMouseService::get()->lastPressPoint = -1;
        mouseAt(QEvent::MouseMove, centre, Qt::NoButton);
        mouseAt(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        mouseAt(QEvent::MouseButtonRelease, centre, Qt::NoButton, Qt::LeftButton);
        poll.stop();
        EXPECT_EQ(shown, (std::vector<std::string>{"Root:radio:on", "Sub:radio:off"}));
    });
    ::unsetenv("TARVOK2_AUTOMATION_MENUS");
}

} // namespace
