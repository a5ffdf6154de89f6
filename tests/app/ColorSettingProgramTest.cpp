// The colour setting window inside the program's own start-up, with two figures selected:
// opened from the "色" row's icon, a preset colour from the row's header, a palette cell, a drag across the ring, typed R, G and B
// and the previous-colour swatch each write both objects in one undo step; a new palette
// becomes its file and the window's choice kept after exit.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

#include "app/SettingProgramFixture.h"
#include "app/TextPicture.h"
#include "component/ColorCircleControl.h"
#include "component/ColorPaletteControl.h"
#include "component/ColorValueInputs.h"
#include "component/EffectColorSettingComponent.h"
#include "component/EffectTextSettingComponent.h"
#include "component/EffectTimeSettingComponent.h"
#include "control/SliderInputControl.h"
#include "control/TextIconButtonControl.h"
#include "control/WindowTitleControl.h"
#include "media/RGB8.h"
#include "effect/EffectService.h"
#include "effect/Palette.h"
#include "platform/ui/AutomationAnswers.h"
#include "platform/ui/TopWindow.h"
#include "system/FileName.h"
#include "window/WindowFloating.h"

namespace {

using Component::EffectColorSettingComponent;
using SettingTest::changes;
using SettingTest::Document;

class ColorSettingProgram : public SettingTest::SettingProgram {
protected:
    static EffectColorSettingComponent& window() { return *System::Singleton<EffectColorSettingComponent>::get(); }
    static void click(QPointF p)
    {
        Window::WindowMouseService::get()->lastPressPoint = -1;
        mouseAt(QEvent::MouseMove, p, Qt::NoButton);
        mouseAt(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        mouseAt(QEvent::MouseButtonRelease, p, Qt::NoButton, Qt::LeftButton);
        settle();
    }
    // The middle of palette cell i.
    static QPointF cell(int i)
    {
        const auto& r = window().palette().fullRect;
        return QPointF(r.x + (i % 8) * r.width / 8 + r.width / 16, r.y + (i / 8) * r.height / 8 + r.height / 16);
    }
    static QPointF swatch()
    {
        const auto& r = window().preview().fullRect;
        return QPointF(r.x + r.width - 3, r.y + r.height - 3);
    }
    static double menuBar() { return Window::WindowService::get()->mainWindowHandle()->menuBarHeight(); }
    // The first object focused, both selected: the colour row then edits the two.
    static void focusFirstSelectBoth()
    {
        auto* edit = Edit::EditService::get();
        edit->setFocusObject(at(0));
        settle();
        edit->addToSelection(at(0), false);
        edit->addToSelection(at(1), false);
    }
    static std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static Document bothColours(const std::string& hex) { return {{"0.0/色", hex}, {"1.0/色", hex}}; }
    // The row as the main window's back buffer shows it, a number per pixel.
    static std::vector<float> drawnRow(const Window::WindowControl& row)
    {
        const auto& buffer = Window::WindowService::get()->mainWindowHandle()->backBuffer();
        const auto& r = row.fullRect;
        std::vector<float> pixels;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) {
                const auto c = buffer.pixel(x, y);
                pixels.push_back(c.r + 2.0f * c.g + 4.0f * c.b);
            }
        return pixels;
    }
};

TEST_F(ColorSettingProgram, PaletteRingValuesAndSwatchWriteBothSelectedObjects)
{
    std::filesystem::path defaultFolder;
    run({{0, 0, 599}, {1, 0, 599}}, [&] {
        auto* edit = Edit::EditService::get();
        auto* undo = edit->getUndoService();
        focusFirstSelectBoth();
        auto* row = colourRow();
        ASSERT_TRUE(row);
        ASSERT_TRUE(window().isHidden());

        // 1. The "色" row's icon shows the window for both objects.
        click(middle(*row->headerButton().glyphPart().rect));
        ASSERT_FALSE(window().isHidden());
        EXPECT_EQ(window().titleBar().label().text, u"図形 [色] (複数)");
        ASSERT_TRUE(window().palette().shown());
        EXPECT_EQ(window().palette().shown()->name, u"default");

        // The row's header offers the preset colours: "blue" in both, one step.
        const Document before = saved();
        const auto presets = colourRow()->presetMenu();
        const auto* blue = menuEntry(presets, u"blue");
        ASSERT_TRUE(blue && blue->action);
        blue->action();
        settle();
        const Document blued = saved();
        EXPECT_EQ(changes(before, blued), bothColours("0000ff"));
        checkUndoRedo(before, blued);
        undo->undo();
        settle();

        const Document start = saved();
        const std::string original = start.at("0.0/色");
        const auto rowBefore = drawnRow(*colourRow());
        click(cell(8));
        const Document red = saved();
        EXPECT_EQ(changes(start, red), bothColours("ff0000"));
        // The settings window's row shows the new colour, in its numbers and on screen.
        EXPECT_EQ(colourRow()->componentText(), u"255,0,0");
        EXPECT_NE(drawnRow(*colourRow()), rowBefore);
        checkUndoRedo(start, red);

        // The previous-colour swatch twice: the colour before, then red again, a step each.
        const size_t steps = undo->history()->steps.size();
        click(swatch());
        const Document swapped = saved();
        EXPECT_EQ(changes(red, swapped), bothColours(original));
        click(swatch());
        EXPECT_EQ(changes(red, saved()), Document{});
        EXPECT_EQ(undo->history()->steps.size(), steps + 2);
        undo->undo();
        settle();
        EXPECT_EQ(changes(swapped, saved()), Document{});
        // Undone, the preview holds both colours as they were after the first click.
        EXPECT_EQ(Media::RGB8(window().colors().current[0], window().colors().current[1], window().colors().current[2])
                      .toHexText(),
            original);
        EXPECT_EQ(window().colors().previous, (Component::ColorFloat4{1, 0, 0, 1}));
        undo->redo();
        settle();
        EXPECT_EQ(changes(red, saved()), Document{});

        // A drag across the ring from its top to its right: one step for both.
        auto& circle = window().circle();
        const auto& g = circle.geometry();
        ASSERT_GT(g.d, 0);
        const QPointF centre(circle.fullRect.x + g.ox + g.d / 2, circle.fullRect.y + g.oy + g.d / 2);
        const double radius = (g.d - g.ring) / 2.0;
        const QPointF from = centre + QPointF(0, -radius);
        Window::WindowMouseService::get()->lastPressPoint = -1;
        mouseAt(QEvent::MouseMove, from, Qt::NoButton);
        mouseAt(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int k = 1; k <= 8; ++k) {
            const double a = k * 3.14159265 / 16;
            mouseAt(QEvent::MouseMove, centre + QPointF(radius * std::sin(a), -radius * std::cos(a)), Qt::LeftButton);
        }
        const QPointF to = centre + QPointF(radius, 0);
        mouseAt(QEvent::MouseButtonRelease, to, Qt::NoButton, Qt::LeftButton);
        settle();
        const Document dragged = saved();
        const auto ring = changes(red, dragged);
        ASSERT_EQ(ring.size(), 2u);
        EXPECT_EQ(ring.at("0.0/色"), ring.at("1.0/色"));
        // A quarter turn clockwise from yellow: hue 150, green-cyan at full value.
        EXPECT_EQ(ring.at("0.0/色").substr(2, 2), "ff");
        EXPECT_NEAR(window().colors().hue * 360.0f, 150.0f, 2.0f); // the pointer lands on whole pixels
        checkUndoRedo(red, dragged);

        // 2. R, G and B typed, Tab between them.
        auto& r = window().rgbInputs().slider(0);
        click(middle(r.bar().fullRect));
        auto replace = [&](const QString& text) {
            key(Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
            key(Qt::Key_Backspace, "\b");
            typeText(text);
        };
        replace("0");
        key(Qt::Key_Tab, "\t");
        replace("128");
        key(Qt::Key_Tab, "\t");
        replace("255");
        key(Qt::Key_Return, "\r");
        settle();
        const Document typed = saved();
        EXPECT_EQ(changes(dragged, typed), bothColours("0080ff"));
        // Shift+Tab goes back: from G to R.
        auto& green = window().rgbInputs().slider(1);
        click(middle(green.bar().fullRect));
        EXPECT_TRUE(green.field().focused);
        key(Qt::Key_Backtab, "\t", Qt::ShiftModifier);
        EXPECT_TRUE(r.field().focused);
        EXPECT_FALSE(green.field().focused);
        key(Qt::Key_Escape, "\x1b");
        settle();
        // A high-resolution wheel over the open G field: eight eighths of a notch are one unit.
        click(middle(green.bar().fullRect));
        const QPointF field = middle(green.field().fullRect) + QPointF(0, menuBar());
        for (int i = 0; i < 8; ++i) {
            QWheelEvent e(field, widget()->mapToGlobal(field), QPoint(), QPoint(0, -15), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(widget(), &e);
        }
        key(Qt::Key_Return, "\r");
        settle();
        EXPECT_EQ(changes(typed, saved()), bothColours("0081ff"));
        undo->undo();
        settle();
        EXPECT_EQ(changes(typed, saved()), Document{});
        // S to 0 makes a grey; back to 100 the hue it had gives the colour back.
        auto& hsv = window().hsvInputs();
        const double hue = hsv.slider(0).getValue();
        auto slide = [&](const std::u16string& value) {
            auto& s = hsv.slider(1);
            s.beginInteraction();
            s.applyText(value, 0);
            s.endInteraction();
            settle();
        };
        slide(u"0");
        EXPECT_EQ(changes(typed, saved()), bothColours("ffffff"));
        EXPECT_EQ(hsv.slider(0).getValue(), hue);
        slide(u"100");
        EXPECT_EQ(changes(typed, saved()), Document{});
        EXPECT_EQ(hsv.slider(0).getValue(), hue);

        // 3. A new palette from the switch menu, named in its dialog. The dialog has its OK
        // button although it has one row, so Enter does not end it (the first answer is refused).
        ASSERT_TRUE(Platform::AutomationAnswers::instance().parse(
            R"([{"dialog": "パレットを作成 - 色設定", "rows": {"パレット名": "entered"}, "button": "Enter"},
                {"dialog": "パレットを作成 - 色設定", "rows": {"パレット名": "test"}}])"));
        const auto menu = window().palette().paletteMenu();
        const auto* create = menuEntry(menu, u"新しいパレットを作成");
        ASSERT_TRUE(create && create->action);
        create->action();
        settle();
        defaultFolder = System::WideToUtf8(System::FileName::expand(u"%Default%"));
        const std::string file = readFile(defaultFolder / "test.palette");
        size_t lines = 0;
        for (size_t at = file.find("\r\n"); at != std::string::npos; at = file.find("\r\n", at + 2))
            ++lines;
        EXPECT_EQ(lines, 64u);
        EXPECT_EQ(file.find('|'), std::string::npos);
        EXPECT_TRUE(logHas("create palette : test"));
        EXPECT_EQ(window().palette().shown()->name, u"test");
        EXPECT_FALSE(std::filesystem::exists(defaultFolder / "entered.palette"));

        // A step kept past a rebuilt window gives the items back and leaves the new window alone.
        window().recreateInstance();
        settle();
        EXPECT_EQ(window().colors().previous, (Component::ColorFloat4{0, 0, 0, 1}));
        undo->undo();
        settle();
        EXPECT_EQ(changes(typed, saved()), bothColours("ffffff"));
        EXPECT_EQ(window().colors().previous, (Component::ColorFloat4{0, 0, 0, 1}));
        // The tests after this one find the panes where they were.
        Window::WindowService::get()->toggleClient(&window());
    });
    // After exit the window's choice is kept.
    ASSERT_FALSE(defaultFolder.empty());
    const std::string settings = readFile(defaultFolder.parent_path() / "tarvok2.ini");
    const auto section = settings.find("[Window.setting.color]");
    ASSERT_NE(section, std::string::npos);
    const auto next = settings.find("\n[", section);
    EXPECT_NE(settings.substr(section, next - section).find("SelectPalette=test"), std::string::npos);
    std::error_code ec;
    std::filesystem::remove(defaultFolder / "test.palette", ec);
}

} // namespace

namespace {

TEST_F(ColorSettingProgram, FollowsTheFocusAndOffersTargetsOptionsPickAndCells)
{
    std::filesystem::path defaultFolder;
    run({{0, 0, 599}, {1, 0, 599}}, [&] {
        auto* edit = Edit::EditService::get();
        focusFirstSelectBoth();
        click(middle(*colourRow()->headerButton().glyphPart().rect));
        ASSERT_FALSE(window().isHidden());
        EXPECT_EQ(window().titleBar().label().text, u"図形 [色] (複数)");

        // The title's menu lists the focus object's colour items; choosing one drops the others.
        const auto targets = window().targetMenu();
        ASSERT_EQ(targets.size(), 1u);
        EXPECT_EQ(targets.front().text, u"図形 [色]");
        EXPECT_TRUE(targets.front().checked);
        targets.front().action();
        EXPECT_EQ(window().titleBar().label().text, u"図形 [色]");
        EXPECT_TRUE(window().getTarget().others.empty());

        // The shown window follows the focus object.
        edit->setFocusObject(at(1));
        settle();
        EXPECT_EQ(window().getTarget().object, at(1));
        // A slider gesture whose target goes before it ends still closes its undo step.
        auto& red = window().rgbInputs().slider(0);
        red.beginInteraction();
        EXPECT_TRUE(edit->getUndoService()->isRecording());
        edit->setFocusObject({});
        settle();
        EXPECT_FALSE(window().hasTarget());
        red.endInteraction();
        EXPECT_FALSE(edit->getUndoService()->isRecording());
        edit->setFocusObject(at(1));
        settle();

        // A pick ended on the title bar changes nothing and gives the title back.
        const Document start = saved();
        window().pickScreenColor();
        EXPECT_EQ(window().titleBar().label().text, u"マウスクリックで色を取得");
        click(middle(window().titleBar().label().fullRect));
        EXPECT_EQ(window().titleBar().label().text, u"図形 [色]");
        EXPECT_EQ(changes(start, saved()), Document{});

        // The reference angle from the window menu: 240 puts blue at the top of the ring.
        ASSERT_TRUE(Platform::AutomationAnswers::instance().parse(
            R"([{"dialog": "カラーサークルの基準角度", "rows": {"基準角度": "240"}},
                {"dialog": "パレットを作成 - 色設定", "rows": {"パレット名": "bad\u0007name"}}])"));
        std::vector<Window::MenuEntry> windowMenu;
        window().addWindowMenu(windowMenu);
        const auto* angle = menuEntry(windowMenu, u"カラーサークルの基準角度");
        ASSERT_TRUE(angle && angle->action);
        angle->action();
        settle();
        EXPECT_EQ(window().circleAngle(), 240);
        window().circle().rebuildImage();
        const auto& g = window().circle().geometry();
        const uint8_t* top = window().circle().image().constScanLine(g.ring / 2) + size_t(g.d / 2) * 4;
        EXPECT_EQ((std::array<int, 4>{top[0], top[1], top[2], top[3]}), (std::array<int, 4>{0, 0, 255, 255}));

        // A palette name with a control character makes no file.
        defaultFolder = System::WideToUtf8(System::FileName::expand(u"%Default%"));
        const auto switchMenu = window().palette().paletteMenu();
        const auto* create = menuEntry(switchMenu, u"新しいパレットを作成");
        ASSERT_TRUE(create && create->action);
        create->action();
        settle();
        size_t palettes = 0;
        for (const auto& entry : std::filesystem::directory_iterator(defaultFolder))
            palettes += entry.path().extension() == ".palette";
        EXPECT_EQ(palettes, 1u);
        EXPECT_EQ(window().palette().shown()->name, u"default");

        // A cell's menu: the current colour stored into cell 63 is written to the file at
        // once and is no undo step; an unnamed cell cannot be unnamed.
        auto* undo = edit->getUndoService();
        const size_t steps = undo->history()->steps.size();
        click(cell(1));
        const auto menu = window().palette().cellMenu(63);
        const auto* unname = menuEntry(menu, u"プリセット名を解除");
        ASSERT_TRUE(unname);
        EXPECT_FALSE(unname->enabled);
        const auto* store = menuEntry(menu, u"現在の色を登録");
        ASSERT_TRUE(store && store->action);
        store->action();
        EXPECT_EQ(undo->history()->steps.size(), steps + 1); // the click on cell 1 alone
        const std::string file = readFile(defaultFolder / "default.palette");
        EXPECT_NE(file.find("\r\n63=dfdfdf\r\n"), std::string::npos) << file;

        // Naming cell 1 "red" moves the name from cell 8 after the question; the file has both.
        ASSERT_TRUE(Platform::AutomationAnswers::instance().parse(
            R"([{"dialog": "プリセット名を設定 - 色設定", "rows": {"プリセット名": "red"}}])"));
        window().palette().setPresetName(1);
        settle();
        const auto& entries = window().palette().shown()->entries;
        EXPECT_EQ(entries[1].name, u"red");
        EXPECT_TRUE(entries[8].name.empty());
        const std::string renamed = readFile(defaultFolder / "default.palette");
        EXPECT_NE(renamed.find("\r\n1=dfdfdf|red\r\n"), std::string::npos) << renamed;
        EXPECT_NE(renamed.find("\r\n8=ff0000\r\n"), std::string::npos) << renamed;
        Window::WindowService::get()->toggleClient(&window());
    });
    // The next start makes "default" afresh for the tests after this one.
    std::error_code ec;
    std::filesystem::remove(defaultFolder / "default.palette", ec);
}

// The colour of a filter targeted from the title's menu, and the filter removed from its
// block: the window lets the item go, and a palette click afterwards writes nothing and
// leaves no undo step.
TEST_F(ColorSettingProgram, AnItemWhoseFilterIsRemovedIsNoLongerTheTarget)
{
    run({{0, 0, 599}}, [&] {
        auto* edit = Edit::EditService::get();
        edit->setFocusObject(at(0));
        settle();
        const auto filters = settings().header().filterMenu();
        const auto* monochrome = menuEntry(filters, u"単色化");
        ASSERT_TRUE(monochrome && monochrome->action);
        monochrome->action();
        settle();
        ASSERT_EQ(settings().blockList().size(), 2u);
        const auto targets = window().targetMenu();
        const auto* filterColour = menuEntry(targets, u"単色化 [色]");
        ASSERT_TRUE(filterColour && filterColour->action);
        filterColour->action();
        settle();
        ASSERT_FALSE(window().isHidden());
        EXPECT_EQ(window().titleBar().label().text, u"単色化 [色]");

        const auto blockMenu = settings().blockList().back()->contextMenu();
        menuEntry(blockMenu, u"フィルタ効果を削除")->action();
        settle();
        ASSERT_EQ(settings().blockList().size(), 1u);
        EXPECT_FALSE(window().hasTarget());
        EXPECT_EQ(window().titleBar().label().text, u"色設定");

        auto* undo = edit->getUndoService();
        const size_t steps = undo->history()->steps.size();
        const Document removed = saved();
        click(cell(8));
        EXPECT_EQ(changes(removed, saved()), Document{});
        EXPECT_EQ(undo->history()->steps.size(), steps);
        Window::WindowService::get()->toggleClient(&window());
    });
}

} // namespace

namespace {

// The three setting tool windows floated by their sections' "floating", "x", "y", "w" and
// "h", written into tarvok2.ini before start: the program's start-up opens each in a window
// of its own at that place, and the colour window takes its clicks there.
// A frame being rendered reads the preset colours for "<#name>" tags while it holds the
// edit lock shared; naming and unnaming a palette entry rebuilds them inside an edit
// transaction, so one frame never sees the table change under it.
TEST_F(ColorSettingProgram, NamingAnEntryRebuildsThePresetColoursUnderTheEditLock)
{
    run({{0, 0, 599}}, [&] {
        auto& palettes = Effect::EffectService::get()->palettes();
        auto& lock = Edit::EditService::get()->editLock();
        Effect::Palette& palette = palettes.find(u"default")->get();
        // Whether "<#red>" draws red, through the lookup start-up binds for text drawing.
        auto redIsPreset = [] {
            Media::TextDraw::Parameters p;
            p.text = u"<#red>■";
            p.size = 12.0f;
            const Platform::Canvas canvas = TestSupport::textPicture(p);
            return canvas.pixel(canvas.width() / 2, canvas.height() / 2).g < 0.5f;
        };
        ASSERT_TRUE(redIsPreset());

        std::atomic<bool> stop{false};
        std::atomic<int> frames{0}, torn{0};
        std::thread render([&] {
            while (!stop) {
                lock.lock_shared();
                const bool first = redIsPreset();
                const bool second = redIsPreset();
                lock.unlock_shared();
                torn += first != second;
                ++frames;
            }
        });
        const std::u16string red = u"red";
        for (int i = 0; i < 100; ++i)
            palettes.setEntryName(palette, 8, i % 2 ? &red : nullptr);
        stop = true;
        render.join();
        EXPECT_GT(frames.load(), 0);
        EXPECT_EQ(torn.load(), 0) << "of " << frames.load() << " frames";
        EXPECT_TRUE(redIsPreset());
    });
}

class FloatingToolWindows : public ColorSettingProgram {
protected:
    struct Place {
        const char* section;
        int x, y, w, h;
    };
    static constexpr Place kPlaces[] = {{"Window.setting.color", 10, 20, 360, 420},
        {"Window.setting.time", 380, 20, 300, 280}, {"Window.setting.text", 400, 320, 320, 200}};

    void SetUp() override
    {
        ini = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "tarvok2" / "tarvok2.ini";
        hadIni = std::filesystem::exists(ini);
        before = hadIni ? readFile(ini) : std::string();
        std::string text = before;
        for (const Place& p : kPlaces)
            text = withoutSection(text, p.section);
        for (const Place& p : kPlaces)
            text += std::string("\r\n[") + p.section + "]\r\nfloating=1\r\nx=" + std::to_string(p.x)
                + "\r\ny=" + std::to_string(p.y) + "\r\nw=" + std::to_string(p.w) + "\r\nh=" + std::to_string(p.h)
                + "\r\n";
        std::filesystem::create_directories(ini.parent_path());
        std::ofstream(ini, std::ios::binary) << text;
    }
    // The tests after this one find the windows docked, as before.
    void TearDown() override
    {
        if (hadIni)
            std::ofstream(ini, std::ios::binary) << before;
        else
            std::filesystem::remove(ini);
        ColorSettingProgram::TearDown();
    }
    static std::string withoutSection(std::string text, const std::string& name)
    {
        const size_t at = text.find("[" + name + "]");
        if (at == std::string::npos)
            return text;
        const size_t next = text.find("\n[", at);
        return text.erase(at, next == std::string::npos ? std::string::npos : next + 1 - at);
    }

    std::filesystem::path ini;
    bool hadIni = false;
    std::string before;
};

TEST_F(FloatingToolWindows, StartFloatingAtTheirStoredPlacesAndTakeTheirOwnClicks)
{
    run({{0, 0, 599}, {1, 0, 599}}, [&] {
        const Window::WindowClient* windows[] = {&window(),
            System::Singleton<Component::EffectTimeSettingComponent>::get(),
            System::Singleton<Component::EffectTextSettingComponent>::get()};
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(kPlaces[i].section);
            ASSERT_TRUE(windows[i]->isFloating());
            const QWidget* top = windows[i]->floating()->topWindow()->widget();
            EXPECT_EQ(top->frameGeometry(), QRect(kPlaces[i].x, kPlaces[i].y, kPlaces[i].w, kPlaces[i].h));
        }

        focusFirstSelectBoth();
        // The row's icon shows the floating window with both objects as its target.
        click(middle(*colourRow()->headerButton().glyphPart().rect));
        ASSERT_FALSE(window().isHidden());
        ASSERT_TRUE(window().isFloating());
        EXPECT_EQ(window().titleBar().label().text, u"図形 [色] (複数)");
        auto* top = window().floating()->topWindow();
        EXPECT_TRUE(top->widget()->isVisible());
        EXPECT_EQ(top->widget()->frameGeometry(), QRect(10, 20, 360, 420));

        // Palette cell 8 (ff0000), clicked in the floating window: both objects, one step.
        const Document start = saved();
        const QPointF p = cell(8) + QPointF(0, top->menuBarHeight());
        Window::WindowMouseService::get()->lastPressPoint = -1;
        for (auto [type, buttons, button] : {std::tuple{QEvent::MouseMove, Qt::NoButton, Qt::NoButton},
                 std::tuple{QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton},
                 std::tuple{QEvent::MouseButtonRelease, Qt::NoButton, Qt::LeftButton}}) {
            QMouseEvent e(type, p, top->widget()->mapToGlobal(p), button, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(top->widget(), &e);
        }
        settle();
        const Document red = saved();
        EXPECT_EQ(changes(start, red), bothColours("ff0000"));
        checkUndoRedo(start, red);

        // As drawn in its window, the square follows the hue and the ring stays (its top is
        // yellow with the reference angle 60).
        auto& circle = window().circle();
        const auto& g = circle.geometry();
        auto drawn = [&](int x, int y) {
            return top->backBuffer().pixel(circle.fullRect.x + g.ox + x, circle.fullRect.y + g.oy + y);
        };
        for (const auto& [hue, red, blue] : {std::tuple{0.0f, 1.0f, 0.0f}, std::tuple{2.0f / 3.0f, 0.0f, 1.0f}}) {
            window().setHsv(hue, 1, 1);
            window().redrawControls();
            // A third down the square's right edge (clear of the marker at its top): full
            // saturation at two thirds of the value.
            const auto square = drawn(g.off + g.sq - 1, g.off + g.sq / 3);
            EXPECT_NEAR(square.r, red * 2 / 3, 0.03f) << hue;
            EXPECT_NEAR(square.b, blue * 2 / 3, 0.03f) << hue;
            const auto ring = drawn(g.d / 2, g.ring / 2);
            EXPECT_NEAR(ring.r, 1.0f, 0.02f) << hue;
            EXPECT_NEAR(ring.g, 1.0f, 0.02f) << hue;
            EXPECT_NEAR(ring.b, 0.0f, 0.02f) << hue;
        }
        Window::WindowService::get()->toggleClient(&window());
    });
}

} // namespace
