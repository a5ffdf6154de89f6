// The scene list inside the real start-up with q.tvp2: its entries and colours, a click that
// makes a scene current, and a drag that exchanges two scenes and marks the project modified.
#include <gtest/gtest.h>

#include <cmath>

#include "component/PanesFixture.h"
#include "component/SceneButtonControl.h"
#include "component/SceneListComponent.h"
#include "control/ListItemControl.h"
#include "edit/Project.h"
#include "platform/os/CodePage.h"
#include "system/Singleton.h"
#include "undo/UndoService.h"
#include "window/ToolTips.h"

namespace {

using Component::SceneListComponent;

SceneListComponent& pane() { return *System::Singleton<SceneListComponent>::get(); }

bool near(const Platform::DrawColor& c, uint32_t rgb)
{
    const float t = 2.5f / 255.0f;
    return std::abs(c.r - float((rgb >> 16) & 0xff) / 255.0f) <= t && std::abs(c.g - float((rgb >> 8) & 0xff) / 255.0f) <= t
        && std::abs(c.b - float(rgb & 0xff) / 255.0f) <= t;
}

class SceneListProgram : public PanesTest::PanesFixture {
public:
    // The middle of entry i, in pane coordinates.
    static std::pair<int, int> centre(size_t i)
    {
        const auto& r = pane().entry(i)->fullRect;
        return {r.x - pane().clientRect.x + r.width / 2, r.y - pane().clientRect.y + r.height / 2};
    }
    static std::u16string names()
    {
        std::u16string text;
        for (size_t i = 0; i < pane().entryCount(); ++i)
            text += pane().entry(i)->scene()->name + u";";
        return text;
    }
};

TEST_F(SceneListProgram, ShowsClicksAndReorders)
{
    run([this] {
        ASSERT_FALSE(pane().isHidden());
        ASSERT_EQ(pane().entryCount(), 3u);
        EXPECT_EQ(names(), u"Root;S1;S2;");
        // Root is current: its body in "ButtonBodySelect"; S1 in "ButtonBody".
        pane().draw();
        const auto [rx, ry] = centre(0);
        EXPECT_TRUE(near(pixel(pane(), pane().clientRect.width - 30, ry), 0x35597f));
        const auto [sx, sy] = centre(1);
        EXPECT_TRUE(near(pixel(pane(), pane().clientRect.width - 30, sy), 0x333333));
        (void)rx;
        (void)sx;

        // A press and release without movement: S1 becomes current.
        click(pane(), sx, sy);
        settle();
        EXPECT_EQ(scene().name, u"S1");
        EXPECT_NE(savedProject().find("display.scene=1"), std::string::npos);
        Edit::EditService::get()->getUndoService()->setModified(false);

        // S2 pulled 6 pixels above its top edge changes places with S1.
        const auto [x2, y2] = centre(2);
        const int top2 = pane().entry(2)->fullRect.y - pane().clientRect.y;
        Window::WindowMouseService::get()->lastPressPoint = -1;
        mouse(pane(), QEvent::MouseMove, x2, y2, Qt::NoButton);
        mouse(pane(), QEvent::MouseButtonPress, x2, y2, Qt::LeftButton, Qt::LeftButton);
        mouse(pane(), QEvent::MouseMove, x2, top2 - 6, Qt::LeftButton);
        mouse(pane(), QEvent::MouseButtonRelease, x2, top2 - 6, Qt::NoButton, Qt::LeftButton);
        settle();
        EXPECT_EQ(names(), u"Root;S2;S1;");
        EXPECT_EQ(scene().name, u"S1"); // a drag chooses no scene
        const auto scenes = Edit::EditService::get()->getProject().getScenes();
        EXPECT_EQ(scenes[1]->name, u"S2");
        EXPECT_EQ(scenes[1]->displayOrder, 1);
        EXPECT_EQ(scenes[2]->displayOrder, 2);
        // The reorder is an edit: closing asks before it is lost.
        EXPECT_TRUE(Edit::EditService::get()->getUndoService()->isModified());

        // Root never moves: S2 pulled far above Root's place stops below it.
        const auto [x1, y1] = centre(1);
        Window::WindowMouseService::get()->lastPressPoint = -1;
        mouse(pane(), QEvent::MouseMove, x1, y1, Qt::NoButton);
        mouse(pane(), QEvent::MouseButtonPress, x1, y1, Qt::LeftButton, Qt::LeftButton);
        mouse(pane(), QEvent::MouseMove, x1, 0, Qt::LeftButton);
        mouse(pane(), QEvent::MouseButtonRelease, x1, 0, Qt::NoButton, Qt::LeftButton);
        settle();
        EXPECT_EQ(names(), u"Root;S2;S1;");

        // A text file makes no scene; a legacy object file does, and says so.
        Window::ToolTips::hide();
        Window::FileDropRecord text{{u"/tmp/words.txt"}, false};
        EXPECT_FALSE(pane().onFileDragOver(0, 0, text));
        EXPECT_FALSE(Window::ToolTips::isVisible());
        Window::FileDropRecord plo{{u"/tmp/old.plo"}, false};
        EXPECT_TRUE(pane().onFileDragOver(0, 0, plo));
        EXPECT_EQ(Window::ToolTips::shownText(), u"シーンを作成");
        Window::ToolTips::hide();
    });
}

// A legacy object file dropped on the list becomes the current scene; an object that
// overlaps one before it on its layer is left out and the rest comes in.
TEST_F(SceneListProgram, ALegacyFileDroppedBecomesTheCurrentSceneWithoutOverlaps)
{
    run([this] {
        std::string text = "[plenar]\nwidth=320\nheight=240\nrate=24\nscale=1\n";
        const int ranges[][2] = {{1, 30}, {20, 40}, {31, 50}};
        for (int n = 0; n < 3; ++n)
            text += "[" + std::to_string(n) + "]\nlayer=1\nstart=" + std::to_string(ranges[n][0]) + "\nend="
                + std::to_string(ranges[n][1]) + "\n[" + std::to_string(n) + ".0]\n_name=図形\n";
        const auto path = makeFolder() / "old.plo";
        std::ofstream(path, std::ios::binary) << Platform::utf8ToCp932(text);
        Window::FileDropRecord drop{{System::Utf8ToWide(path.string())}, false};
        EXPECT_TRUE(pane().onFileDrop(0, 0, drop));
        settle();
        EXPECT_EQ(names(), u"Root;S1;S2;old;");
        EXPECT_EQ(scene().name, u"old");
        EXPECT_EQ(scene().videoRate, 24);
        std::vector<std::pair<int32_t, int32_t>> placed;
        for (const auto& o : scene().getLayerEntry(0).objects)
            placed.emplace_back(o->start, o->end);
        EXPECT_EQ(placed, (std::vector<std::pair<int32_t, int32_t>>{{0, 29}, {30, 49}}));
        EXPECT_TRUE(logged("一部のオブジェクトの読み込みに失敗しました"));
    });
}

} // namespace
