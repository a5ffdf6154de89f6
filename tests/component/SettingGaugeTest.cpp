// The section gauge at the top of the settings pane inside the running program: which key
// point and section the mouse is on, what it marks there, a click on a key point, the key
// point's time, and the header's menu with its greyed items and commands.
#include "component/TimelineFixture.h"

#include "component/SettingComponent.h"
#include "component/SettingHeader.h"
#include "platform/ui/AutomationAnswers.h"
#include "window/ToolTips.h"

using namespace TimelineTest;
using Component::SettingComponent;
using Gauge = Component::SettingHeaderGaugeControl;

namespace {

class SettingGauge : public TimelineFixture {
public:
    // A figure over frames 30-129 with key points at 60 and 90, focused, the cursor at 35.
    void runGauge(const std::function<void()>& body)
    {
        std::string project = TestSupport::sceneHeader(640, 360);
        std::string figure = TestSupport::object(0, 0, 30, 129, {"図形", "標準描画"});
        figure.replace(figure.find("frame=30,129"), 12, "frame=30,60,90,129");
        project += figure;
        runProject(project, [&] {
            Edit::EditService::get()->setFocusObject(at(0));
            Edit::EditService::get()->setCurrentFrame(35);
            settle();
            ASSERT_EQ(gauge().object, at(0).get());
            ASSERT_EQ(at(0)->sections, (std::vector<int32_t>{30, 60}));
            body();
        });
    }
    static SettingComponent& settings() { return *System::Singleton<SettingComponent>::get(); }
    static Gauge& gauge() { return settings().header().gauge(); }
    // The gauge x of a frame on the track.
    static int xOf(int32_t frame) { return gauge().margin + gauge().xOfFrame(frame); }
    // A mouse move to a gauge point (y in the middle of the track).
    static void moveTo(int x)
    {
        const auto& g = gauge();
        mouseOn(g, QEvent::MouseMove, float(x), float(g.textOffset + (g.bandHeight + g.trackBottom) / 2), Qt::NoButton,
            Qt::NoButton);
        settle();
    }
    static Platform::DrawColor pixelAt(int x, int y)
    {
        const auto& g = gauge();
        return Window::WindowService::get()->mainWindowHandle()->backBuffer().pixel(g.fullRect.x + x, g.fullRect.y + y);
    }
    // Whether the pixel in the middle of the track at gauge x has the colour 0xRRGGBB.
    static bool trackIs(int x, uint32_t rgb)
    {
        const auto& g = gauge();
        const auto c = pixelAt(x, g.textOffset + (g.bandHeight + g.trackBottom) / 2);
        auto near = [](float v, uint32_t byte) { return std::abs(v * 255.0f - float(byte)) < 3.0f; };
        return near(c.r, rgb >> 16) && near(c.g, (rgb >> 8) & 0xff) && near(c.b, rgb & 0xff);
    }
    static const Window::MenuEntry& item(const std::vector<Window::MenuEntry>& menu, std::u16string_view text)
    {
        const auto* e = menuEntry(menu, text);
        if (!e)
            throw std::runtime_error("no such menu item");
        return *e;
    }
};

constexpr uint32_t kBorderSelect = 0xf0b43c, kObjectVideoSelect = 0x5a8fd0;

TEST_F(SettingGauge, TheKeyPointWithinEightPixelsIsHit)
{
    runGauge([] {
        auto& g = gauge();
        // Eight pixels must stay within half of a 30-frame section for the cases.
        ASSERT_GE(g.trackWidth, 60) << "the pane is too narrow for the cases";
        struct Case {
            const char* name;
            int x;
            int32_t expected;
        } cases[] = {
            {"the start", xOf(30), 0},
            {"on the first boundary", xOf(60), 1},
            {"eight pixels right of it", xOf(60) + 8, 1},
            {"eight pixels left of the second", xOf(90) - 8, 2},
            {"half way between them", (xOf(60) + xOf(90)) / 2, -1},
            {"the last frame: the end, one past it", xOf(129), 3},
            {"right of the track", g.margin + g.trackWidth + 4, 3},
        };
        for (const Case& c : cases)
            EXPECT_EQ(g.keyPointAt(c.x), c.expected) << c.name;
        EXPECT_EQ(g.sectionAt(xOf(75)), 1);
        EXPECT_EQ(g.sectionAt(g.margin + g.trackWidth + 40), 2);
        EXPECT_EQ(g.sectionAt(0), 0);
    });
}

TEST_F(SettingGauge, HoverMarksTheKeyPointAndSectionAndAClickJumps)
{
    runGauge([] {
        auto& g = gauge();
        auto* mouse = Window::WindowMouseService::get();
        settings().sectionViewMode = 0;
        moveTo(xOf(60) + 2);
        EXPECT_EQ(g.hoveredKeyPoint, 1);
        EXPECT_EQ(g.hoveredSection, 1);
        EXPECT_TRUE(trackIs(xOf(60), kBorderSelect)) << "the hovered boundary";
        EXPECT_FALSE(trackIs(xOf(90), kBorderSelect)) << "the other boundary";
        EXPECT_TRUE(trackIs(xOf(75), kObjectVideoSelect)) << "the hovered section";
        EXPECT_EQ(mouse->currentCursor, Platform::CursorShape::Hand);

        // Resting there shows the key point's time: the scene's, then the object's.
        g.onMouseHover();
        EXPECT_TRUE(Window::ToolTips::isVisible());
        EXPECT_EQ(Window::ToolTips::shownText(), u"00:00:02.00 ( 00:01.00 )");
        Window::ToolTips::hide();

        moveTo(xOf(75));
        EXPECT_EQ(g.hoveredKeyPoint, -1);
        EXPECT_EQ(mouse->currentCursor, Platform::CursorShape::Arrow);
        EXPECT_FALSE(trackIs(xOf(60), kBorderSelect)) << "the boundary left behind";

        // A click on the end key point goes to the last frame, not one past it.
        const int endX = xOf(129);
        moveTo(endX);
        ASSERT_EQ(g.hoveredKeyPoint, 3);
        Window::WindowMouseService::get()->lastPressPoint = -1;
        const float y = float(g.textOffset + g.bandHeight + 2);
        mouseOn(g, QEvent::MouseButtonPress, float(endX), y, Qt::LeftButton, Qt::LeftButton);
        mouseOn(g, QEvent::MouseButtonRelease, float(endX), y, Qt::NoButton, Qt::LeftButton);
        settle();
        EXPECT_EQ(scene().cursorFrame, 129);

        // Shown sections mode: the section under the mouse is not marked.
        settings().sectionViewMode = 2;
        moveTo(xOf(45));
        EXPECT_EQ(g.hoveredSection, -1);
        // Leaving the gauge forgets the key point.
        moveTo(xOf(60));
        ASSERT_EQ(g.hoveredKeyPoint, 1);
        g.onMouseLeave();
        EXPECT_EQ(g.hoveredKeyPoint, -1);
        EXPECT_FALSE(trackIs(xOf(60), kBorderSelect));
    });
}

TEST_F(SettingGauge, TheMenuGreysWhatCannotBeDoneAndRunsItsCommands)
{
    runGauge([] {
        auto& header = settings().header();
        auto& g = gauge();
        auto* undo = Edit::EditService::get()->getUndoService();
        const Edit::ObjectRef object = at(0);
        settings().sectionViewMode = 2;
        // Frame 35, section 0 shown: nothing to delete there.
        auto menu = header.gaugeMenu();
        EXPECT_TRUE(item(menu, u"カーソル位置に中間点を追加").enabled);
        EXPECT_FALSE(item(menu, u"中間点を削除").enabled);
        EXPECT_TRUE(item(menu, u"中間点を均等配置").enabled);
        EXPECT_TRUE(item(menu, u"選択区間の長さを変更").enabled);
        EXPECT_NE(menuEntry(menu, u"区間表示"), nullptr) << "the options follow";

        item(menu, u"カーソル位置に中間点を追加").action();
        settle();
        EXPECT_EQ(object->sections, (std::vector<int32_t>{5, 30, 60}));
        undo->undo();
        settle();
        EXPECT_EQ(object->sections, (std::vector<int32_t>{30, 60}));

        // On key point 60 the shown section starts at it: it can be deleted, not added.
        Edit::EditService::get()->setCurrentFrame(60);
        settle();
        menu = header.gaugeMenu();
        EXPECT_FALSE(item(menu, u"カーソル位置に中間点を追加").enabled);
        ASSERT_TRUE(item(menu, u"中間点を削除").enabled);
        item(menu, u"中間点を削除").action();
        settle();
        EXPECT_EQ(object->sections, (std::vector<int32_t>{60}));
        undo->undo();
        settle();

        item(header.gaugeMenu(), u"中間点を均等配置").action();
        settle();
        EXPECT_EQ(object->sections, (std::vector<int32_t>{33, 66}));
        undo->undo();
        settle();
        EXPECT_EQ(object->sections, (std::vector<int32_t>{30, 60}));

        // The shown section 1 (60-89) made 20 frames long: the later key point and the end follow.
        ASSERT_TRUE(Platform::AutomationAnswers::instance().parse(
            R"([{"dialog":"区間の長さを変更","rows":{"フレーム数指定":"20"}}])"));
        item(header.gaugeMenu(), u"選択区間の長さを変更").action();
        settle();
        EXPECT_EQ(object->sections, (std::vector<int32_t>{30, 50}));
        EXPECT_EQ(object->end, 119);
        undo->undo();
        settle();
        EXPECT_EQ(object->end, 129);

        // Sections shown by key point: the section is the one under the mouse, none when
        // the mouse is elsewhere.
        settings().sectionViewMode = 0;
        g.hoveredSection = -1;
        EXPECT_FALSE(item(header.gaugeMenu(), u"選択区間の長さを変更").enabled);
        moveTo(xOf(100));
        EXPECT_EQ(g.hoveredSection, 2);
        EXPECT_TRUE(item(header.gaugeMenu(), u"選択区間の長さを変更").enabled);

        // Without key points nothing is spaced; without a target only the options remain.
        Edit::EditService::get()->setFocusObject({});
        settle();
        menu = header.gaugeMenu();
        EXPECT_EQ(menuEntry(menu, u"中間点を均等配置"), nullptr);
        EXPECT_NE(menuEntry(menu, u"区間表示"), nullptr);
    });
}

} // namespace
