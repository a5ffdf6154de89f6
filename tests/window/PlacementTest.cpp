// What tarvok2.ini keeps of the windows and how floating panes come and go.
#include <gtest/gtest.h>

#include <QCloseEvent>

#include "WindowTestSupport.h"
#include "system/IniFile.h"
#include "system/LogCapture.h"

using namespace WindowTest;

namespace {

// Reads the file afresh from disk, so it shows what a session saved and not what one still holds
// in memory. The tests call it after the Session's scope has closed, because they want what
// teardown leaves behind.
std::map<std::string, std::map<std::string, std::string>> windowSections(SettingsTempFolder& folder)
{
    System::IniFile ini;
    ini.loadFile(folder.widePath("data/tarvok2.ini"));
    std::map<std::string, std::map<std::string, std::string>> out;
    for (const std::string& name : ini.sectionNames()) {
        // rfind with position 0 can match only at the start, which makes it a prefix test:
        // "Window" and "Window.log" pass, while a name such as "Windows" is skipped.
        if (name != "Window" && name.rfind("Window.", 0) != 0)
            continue;
        // An entry in out appears with its first key, so a section without keys is missing from
        // the result and at() on it throws.
        for (auto& [key, value] : ini.getSection(name).keyMap())
            out[name][key] = value.text;
    }
    return out;
}

const PaneSpec kFloatingPreview{u"プレビュー編集", "Window.preview", System::StartupTables::previewPlacement, 1};

} // namespace

TEST(PlacementTest, EveryWindowSectionKeepsItsKeysAcrossARestart)
{
    SettingsTempFolder folder;
    {
        Session s(folder);
        s.addProgramPanes();
    }
    const auto first = windowSections(folder);
    // ASSERT stops the test here, since comparing two restarts means nothing if the first one
    // saved an incomplete main section.
    ASSERT_EQ(first.at("Window").size(), 5u);
    // One section for the main window plus one for each of the eleven program panes, twelve in
    // total. A pane that shared or lost its section would change this number.
    EXPECT_EQ(first.size(), 1 + programPanes().size());
    for (const auto& [name, keys] : first) {
        if (name != "Window") {
            EXPECT_EQ(keys.size(), 13u) << name;
        }
    }
    {
        // The file exists now, so this Session keeps it and starts from the saved values instead
        // of an empty file.
        Session s(folder);
        s.addProgramPanes();
    }
    // Compares sections, keys and value texts at once, so a number that drifts by a pixel or is
    // written in another form on the second run fails too.
    EXPECT_EQ(windowSections(folder), first);
}

TEST(PlacementTest, AMaximisedMainWindowKeepsItsNormalRectangle)
{
    SettingsTempFolder folder;
    folder.write("data/tarvok2.ini", "[Window]\r\nx=10\r\ny=20\r\nw=700\r\nh=500\r\nzoom=1\r\n");
    {
        Session s(folder);
        EXPECT_TRUE(s.main().isMaximized());
        // Going to normal and back gives the window both sizes in turn. The saved rectangle must
        // still be the normal one, not the one it has while maximised at the end.
        s.mainWidget()->showNormal();
        s.mainWidget()->showMaximized();
    }
    const auto keys = windowSections(folder).at("Window");
    EXPECT_EQ(keys.at("x"), "10");
    EXPECT_EQ(keys.at("y"), "20");
    EXPECT_EQ(keys.at("w"), "700");
    EXPECT_EQ(keys.at("h"), "500");
    EXPECT_EQ(keys.at("zoom"), "1");
}

// The expected places are built from the real screen area, so the test holds for a screen of
// another size or origin. For the first case the window would end 300 pixels past the right edge
// and start 40 above the top; it moves to end exactly at the right edge, with its top at sy. A
// window wider than the screen cannot fit, so its left edge wins.
TEST(PlacementTest, AMainWindowPlacePartlyOffTheScreenComesWhollyOntoIt)
{
    int sx = 0, sy = 0, sw = 0, sh = 0;
    Platform::primaryScreenArea(sx, sy, sw, sh);
    struct Case {
        int x, y, w, h;
        int wantX, wantY;
    };
    const Case cases[] = {
        {sx + sw - 100, sy - 40, 400, 300, sx + sw - 400, sy}, // over the right and top edges
        {sx - 300, sy + sh - 10, 400, 300, sx, sy + sh - 300}, // left and bottom
        {sx + 50, sy + 60, 400, 300, sx + 50, sy + 60},        // wholly on it: kept
        {sx + 50, sy + 60, sw + 200, 300, sx, sy + 60},        // wider than the screen: at its left
        {50000, 40000, 400, 300, sx + sw - 400, sy + sh - 300}, // on no screen
    };
    for (const Case& c : cases) {
        // A folder per case keeps the place one session saves from becoming the start of the next.
        SettingsTempFolder folder;
        folder.write("data/tarvok2.ini", "[Window]\r\nx=" + std::to_string(c.x) + "\r\ny=" + std::to_string(c.y)
                + "\r\nw=" + std::to_string(c.w) + "\r\nh=" + std::to_string(c.h) + "\r\n");
        Session s(folder);
        const auto g = s.main().geometry();
        EXPECT_EQ(g.x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(g.y, c.wantY) << c.x << "," << c.y;
        // Only the position is corrected; the size stays as saved, even where it exceeds the
        // screen.
        EXPECT_EQ(g.width, c.w);
        EXPECT_EQ(g.height, c.h);
    }
}

TEST(PlacementTest, AFloatingPaneOpensAtItsPlaceAndClosingItHidesThePane)
{
    SettingsTempFolder folder;
    folder.write("data/tarvok2.ini", "[Window.preview]\r\nfloating=1\r\nx=50\r\ny=60\r\nw=400\r\nh=300\r\n");
    Session s(folder);
    auto* preview = s.add(kFloatingPreview, 3);
    s.service().updateLayout();
    ASSERT_NE(preview->floating(), nullptr);
    Platform::TopWindow* window = preview->floating()->topWindow();
    EXPECT_TRUE(window->isVisible());
    const auto g = window->geometry();
    EXPECT_EQ(g.x, 50);
    EXPECT_EQ(g.y, 60);
    EXPECT_EQ(g.width, 400);
    EXPECT_EQ(g.height, 300);
    // The pane fills its own window's back buffer.
    EXPECT_EQ(preview->clientRect, (Window::Rect{0, 0, window->clientWidth(), window->clientHeight()}));
    // The point (200, 150) is the middle of the 400 x 300 window, well away from its edges.
    EXPECT_TRUE(sameColor(window->backBuffer().pixel(200, 150), paneColor(3)));
    // The close button: the pane hides, the window goes away, the pane keeps floating.
    window->widget()->close();
    EXPECT_TRUE(preview->isHidden());
    EXPECT_FALSE(window->isVisible());
    // Showing the pane again brings back the same window object at its old place, so the pointer
    // taken before closing is still good here.
    s.service().showClient(preview);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry().x, 50);
    // While an export runs the close button is swallowed like any other input.
    s.service().setInputEnabled(false, nullptr);
    window->widget()->close();
    EXPECT_FALSE(preview->isHidden());
    EXPECT_TRUE(window->isVisible());
    s.service().setInputEnabled(true, nullptr);
}

// One place has a size but lies far away, the other lies near the origin but has no size. The
// checks ask for a positive size and for contact with a screen, and leave the exact rectangle
// open.
TEST(PlacementTest, AFloatingPlaceOffEveryScreenOrWithoutSizeComesOntoThePrimaryScreen)
{
    for (const char* place : {"x=50000\r\ny=40000\r\nw=400\r\nh=300\r\n", "x=10\r\ny=10\r\nw=0\r\nh=0\r\n"}) {
        SettingsTempFolder folder;
        folder.write("data/tarvok2.ini", std::string("[Window.preview]\r\nfloating=1\r\n") + place);
        Session s(folder);
        auto* preview = s.add(kFloatingPreview, 3);
        s.service().updateLayout();
        const auto g = preview->floating()->topWindow()->geometry();
        EXPECT_GT(g.width, 0) << place;
        EXPECT_GT(g.height, 0) << place;
        EXPECT_TRUE(Platform::rectOnAnyScreen(g.x, g.y, g.width, g.height)) << place;
    }
}

TEST(PlacementTest, DetachingAndDockingRecreateThePaneAfterTheCurrentEvent)
{
    SettingsTempFolder folder;
    Session s(folder);
    s.addProgramPanes();
    // The counter is static and keeps its value from earlier tests in the same process, so it must
    // start from zero here.
    TestPane::recreations = 0;
    auto* preview = s.pane(u"プレビュー編集");
    std::vector<Window::MenuEntry> menu;
    preview->addWindowMenu(menu);
    // Window arrangement > detach, run as the menu would.
    const auto& arrangement = menu.at(0).submenu;
    auto detach = std::find_if(arrangement.begin(), arrangement.end(),
        [](const Window::MenuEntry& e) { return e.text == u"ウィンドウを分離"; });
    ASSERT_NE(detach, arrangement.end());
    detach->action();
    // The action belongs to the pane that is to be replaced. Recreating it at once would destroy
    // the pane while its own menu code is still running, so the request only gets posted.
    EXPECT_EQ(TestPane::recreations, 0);
    Platform::processPosted();
    EXPECT_EQ(TestPane::recreations, 1);
    // Recreation destroyed the old TestPane and put a new one under the same title. The earlier
    // pointer dangles after processPosted() and must be fetched again; the same holds after
    // docking.
    preview = s.pane(u"プレビュー編集");
    ASSERT_NE(preview->floating(), nullptr);
    // Docking back from the floating window's own menu item.
    preview->setFloating(false);
    Platform::processPosted();
    preview = s.pane(u"プレビュー編集");
    EXPECT_EQ(preview->floating(), nullptr);
    EXPECT_EQ(preview->area, 2);
}

TEST(PlacementTest, ModalWorkDisablesFloatingWindowsToo)
{
    SettingsTempFolder folder;
    folder.write("data/tarvok2.ini", "[Window.preview]\r\nfloating=1\r\nx=50\r\ny=60\r\nw=400\r\nh=300\r\n");
    Session s(folder);
    auto* preview = s.add(kFloatingPreview, 3);
    s.service().updateLayout();
    Platform::TopWindow* window = preview->floating()->topWindow();
    // The returned record is what enableWindows() needs to undo this call, so it has to be kept
    // until the modal work ends.
    auto record = s.service().disableWindows();
    EXPECT_FALSE(s.main().isEnabled());
    EXPECT_FALSE(window->isEnabled());
    s.service().enableWindows(record);
    EXPECT_TRUE(s.main().isEnabled());
    EXPECT_TRUE(window->isEnabled());
}

TEST(PlacementTest, ALaterPaneOfTheSameTitleKeepsTheRegistryEntryWhenTheEarlierGoes)
{
    SettingsTempFolder folder;
    Session s(folder);
    const auto& placement = System::StartupTables::pluginWindowPlacement;
    // These panes are built directly because Session keeps one pane per title; adding the second
    // through it would destroy the first.
    auto first = std::make_unique<TestPane>(u"Plugin", "Window.Plugin", placement, 0, 0);
    auto second = std::make_unique<TestPane>(u"Plugin", "Window.Plugin", placement, 0, 1);
    EXPECT_EQ(s.service().findClient(u"Plugin"), second.get());
    first.reset();
    // The pane that goes must remove its title from the registry only if the entry still points to
    // itself. Removing by title alone would make the living second pane impossible to find.
    EXPECT_EQ(s.service().findClient(u"Plugin"), second.get());
    second.reset();
    EXPECT_EQ(s.service().findClient(u"Plugin"), nullptr);
    // Both test panes are gone, and the one client left was registered by neither of them.
    EXPECT_EQ(s.service().registeredClients().size(), 1u);
}

// Written as it stands, this name would close its own section header and open another one called
// [Window], mixing pane keys into the main window's section.
TEST(PlacementTest, APluginWindowNameThatWouldBreakTheSettingsIsRefused)
{
    SettingsTempFolder folder;
    // Capturing starts before the pane exists, because the refusal is logged while it is being
    // constructed.
    LogCapture log;
    {
        Session s(folder);
        TestPane pane(u"Bad", "Window.bad]\r\n[Window", System::StartupTables::pluginWindowPlacement, 0, 0);
        bool warned = false;
        for (const auto& line : log.lines)
            warned = warned || (line.type == &System::Log::WARN && line.text.find("refused") != std::string::npos);
        EXPECT_TRUE(warned);
    }
    // Read after pane and session are gone, so that anything written during teardown counts as
    // well.
    const std::string ini = folder.read("data/tarvok2.ini");
    EXPECT_EQ(ini.find("bad"), std::string::npos) << ini;
}

TEST(PlacementTest, AFramelessPaneWindowDrawsItsOwnBorder)
{
    SettingsTempFolder folder;
    folder.write("data/tarvok2.ini", "[Window.setting.color]\r\nfloating=1\r\nhide=0\r\nx=40\r\ny=40\r\nw=300\r\nh=200\r\n");
    Session s(folder);
    auto* color = s.add({u"色設定", "Window.setting.color", System::StartupTables::colorSettingPlacement, 2}, 4);
    s.service().updateLayout();
    ASSERT_NE(color->floating(), nullptr);
    Platform::TopWindow* window = color->floating()->topWindow();
    EXPECT_TRUE(window->widget()->windowFlags() & Qt::FramelessWindowHint);
    const auto& buffer = window->backBuffer();
    // Samples the middle of the left edge, the middle of the bottom edge and the centre. The first
    // two must have the border colour and the last the pane's, so a border that covers the content
    // fails as well as a missing one.
    EXPECT_TRUE(sameColor(buffer.pixel(0, buffer.height() / 2), hex(0x3a3a3a)));
    EXPECT_TRUE(sameColor(buffer.pixel(buffer.width() / 2, buffer.height() - 1), hex(0x3a3a3a)));
    EXPECT_TRUE(sameColor(buffer.pixel(buffer.width() / 2, buffer.height() / 2), paneColor(4)));
}
