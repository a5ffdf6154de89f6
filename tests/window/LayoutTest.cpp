// The docking layout through the real window service: default placements, splitter drags
// with synthetic mouse input, and what tarvok2.ini keeps.
#include <gtest/gtest.h>

#include "WindowTestSupport.h"
#include "system/IniFile.h"
#include "system/LogCapture.h"

using namespace WindowTest;

namespace {

std::string iniValue(SettingsTempFolder& folder, const std::string& section, const std::string& key)
{
    System::IniFile ini;
    ini.loadFile(folder.widePath("data/tarvok2.ini"));
    return ini.getSection(section).findValue(key).text;
}

} // namespace

TEST(LayoutTest, FirstStartPlacesThePanesAsTheDefaultsSayAndKeepsThemInTheSettings)
{
    SettingsTempFolder folder;
    {
        Session s(folder);
        s.addProgramPanes();
        ASSERT_EQ(s.main().clientWidth(), 1280);
        ASSERT_EQ(s.main().clientHeight(), 720);
        auto* objectList = s.pane(u"オブジェクトリスト");
        auto* setting = s.pane(u"オブジェクト設定");
        auto* timeline = s.pane(u"レイヤー編集");
        EXPECT_NEAR(objectList->bottom, 0.428571, 1e-6);
        EXPECT_NEAR(setting->top, 0.428571, 1e-6);
        EXPECT_NEAR(timeline->left, 0.2, 1e-6);
        EXPECT_NEAR(timeline->right, 0.8, 1e-6);
        // The hidden panes left their share to the timeline and the settings.
        EXPECT_TRUE(s.pane(u"色設定")->isHidden());
        EXPECT_TRUE(s.pane(u"ログ表示")->isHidden());
        EXPECT_EQ(s.pane(u"ログ表示")->clientRect.x, Window::WindowClient::kHiddenPosition);
        // Each pane drew itself where its rectangle is.
        const auto& r = timeline->clientRect;
        EXPECT_TRUE(sameColor(s.pixel(r.x + r.width / 2, r.y + r.height / 2), paneColor(timeline->colorIndex)));
    }
    EXPECT_EQ(iniValue(folder, "Window.object.list", "bottom"), "0.428571");
    EXPECT_EQ(iniValue(folder, "Window.setting", "top"), "0.428571");
    EXPECT_EQ(iniValue(folder, "Window.edit", "left"), "0.200000");
    EXPECT_EQ(iniValue(folder, "Window.edit", "right"), "0.800000");
}

TEST(LayoutTest, DraggingTheLeftSplitterMovesEveryPaneOnItsLineAndIsSaved)
{
    SettingsTempFolder folder;
    {
        Session s(folder);
        s.addProgramPanes();
        auto* explorer = s.pane(u"メディアエクスプローラー:1");
        const auto& r = explorer->clientRect;
        const int gapX = r.x + r.width + s.service().separatorSize / 2, y = 100;
        QWidget* w = s.mainWidget();
        sendMouse(w, QEvent::MouseMove, gapX, y, Qt::NoButton);
        sendMouse(w, QEvent::MouseButtonPress, gapX, y, Qt::LeftButton);
        // The line runs through the joint of explorer and scene list, preview and timeline.
        EXPECT_EQ(s.service().splitSet().size(), 4u);
        sendMouse(w, QEvent::MouseMove, gapX + 100, y, Qt::LeftButton);
        sendMouse(w, QEvent::MouseButtonRelease, gapX + 100, y, Qt::LeftButton);
        EXPECT_TRUE(s.service().splitSet().empty());
        EXPECT_NEAR(s.pane(u"シーンリスト")->right, 0.277942, 1e-6);
        EXPECT_NEAR(s.pane(u"プレビュー編集")->left, 0.277942, 1e-6);
        EXPECT_NEAR(s.pane(u"レイヤー編集")->left, 0.277942, 1e-6);
    }
    EXPECT_EQ(iniValue(folder, "Window.explorer:1", "right"), "0.277942");
    EXPECT_EQ(iniValue(folder, "Window.preview", "left"), "0.277942");
}

TEST(LayoutTest, SplitterStopsAtTheMinimumSizeAndPassingTheNeighbourSwapsThePanes)
{
    SettingsTempFolder folder;
    Session s(folder);
    s.addProgramPanes();
    auto* objectList = s.pane(u"オブジェクトリスト");
    auto* setting = s.pane(u"オブジェクト設定");
    const auto& r = objectList->clientRect;
    const int x = r.x + r.width / 2, gapY = r.y + r.height + s.service().separatorSize / 2;
    QWidget* w = s.mainWidget();
    sendMouse(w, QEvent::MouseMove, x, gapY, Qt::NoButton);
    sendMouse(w, QEvent::MouseButtonPress, x, gapY, Qt::LeftButton);
    ASSERT_EQ(s.service().splitSet().size(), 2u);
    EXPECT_TRUE(s.service().splitHorizontal());
    // Up to 10 pixels above the top: the object list keeps its last size.
    sendMouse(w, QEvent::MouseMove, x, 40, Qt::LeftButton);
    const float limited = objectList->bottom;
    sendMouse(w, QEvent::MouseMove, x, 10, Qt::LeftButton);
    EXPECT_EQ(objectList->bottom, limited);
    EXPECT_EQ(s.service().mouseService->currentCursor, Platform::CursorShape::LimitHorizontal);
    // Past the top of the object list: the two change places.
    sendMouse(w, QEvent::MouseMove, x, 10, Qt::LeftButton);
    sendMouse(w, QEvent::MouseMove, x, -5, Qt::LeftButton);
    EXPECT_LT(setting->top, objectList->top);
    sendMouse(w, QEvent::MouseButtonRelease, x, -5, Qt::LeftButton);
}

TEST(LayoutTest, TabStripTakesHalfTheHeightOfASmallPaneAndItsStyleHeightOtherwise)
{
    SettingsTempFolder folder;
    Session s(folder);
    auto* a = s.add({u"A", "Window.a", {0, 0, 1, 1, 4, true}, 1}, 0);
    auto* b = s.add({u"B", "Window.b", {0, 0, 1, 1, 4, true}, 1}, 1);
    s.service().updateLayout();
    s.service().setGroup(a, true);
    s.service().setGroup(b, true);
    EXPECT_TRUE(a->isHidden());
    ASSERT_NE(b->groupTab(), nullptr);
    EXPECT_EQ(b->groupTab()->fullRect.height, 22); // GroupTabHeight of the installation
    EXPECT_EQ(b->groupTab()->tabs().size(), 2u);
    // A pane of 30 pixels: the layout height is the client height less the footer.
    const int height = 30 + s.service().footerHeight;
    s.service().resize(1280, height);
    EXPECT_EQ(b->groupTab()->fullRect.height, 15);
    EXPECT_EQ(b->clientRect.height, 15);
    s.service().resizeToClient();
    // The strip is drawn in the grouping colours: the shown tab selected.
    const auto& strip = b->groupTab()->fullRect;
    EXPECT_TRUE(sameColor(s.pixel(strip.x + strip.width * 3 / 4, strip.y + 3), hex(0x34414f)));
    EXPECT_TRUE(sameColor(s.pixel(strip.x + strip.width / 4, strip.y + 3), hex(0x262626)));
}

TEST(LayoutTest, ClickingAHiddenTabShowsItAfterTheClickInTheSamePlace)
{
    SettingsTempFolder folder;
    Session s(folder);
    auto* a = s.add({u"A", "Window.a", {0, 0, 1, 1, 4, true}, 1}, 0);
    auto* b = s.add({u"B", "Window.b", {0, 0, 1, 1, 4, true}, 1}, 1);
    s.service().updateLayout();
    s.service().setGroup(a, true);
    s.service().setGroup(b, true);
    const Window::Rect place = b->clientRect;
    const auto strip = b->groupTab()->fullRect;
    QWidget* w = s.mainWidget();
    sendMouse(w, QEvent::MouseMove, strip.x + 10, strip.y + 5, Qt::NoButton);
    sendMouse(w, QEvent::MouseButtonPress, strip.x + 10, strip.y + 5, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, strip.x + 10, strip.y + 5, Qt::LeftButton);
    // The strip that took the click belongs to B: B goes only after the event.
    EXPECT_TRUE(a->isHidden());
    Platform::processPosted();
    EXPECT_FALSE(a->isHidden());
    EXPECT_TRUE(b->isHidden());
    EXPECT_EQ(a->clientRect, place);
}

TEST(LayoutTest, StyleColoursLandWhereTheWindowDrawsThem)
{
    SettingsTempFolder folder;
    Session s(folder);
    s.service().updateLayout();
    const int h = s.main().clientHeight(), fh = s.service().footerHeight;
    EXPECT_EQ(fh, 24);
    // No pane: the background, framed, above the footer.
    EXPECT_TRUE(sameColor(s.pixel(640, 300), hex(0x1c1c1c)));
    EXPECT_TRUE(sameColor(s.pixel(5, h - 1), hex(0x181818)));
    EXPECT_TRUE(sameColor(s.pixel(5, h - fh), hex(0x181818)));
    EXPECT_FALSE(sameColor(s.pixel(5, h - fh - 2), hex(0x181818)));
    // Progress: the bar over the progress background.
    s.service().footer().setProgress(u"Loading...", u"", 0.5f);
    EXPECT_TRUE(sameColor(s.pixel(10, h - 2), hex(0x3d8fd6)));
    EXPECT_TRUE(sameColor(s.pixel(1270, h - 2), hex(0x2e2e2e)));
    EXPECT_EQ(s.service().mouseService->currentCursor, Platform::CursorShape::Wait);
    const int draws = s.service().footer().drawCount();
    s.service().footer().setProgress(u"Loading...", u"", 0.5f);
    EXPECT_EQ(s.service().footer().drawCount(), draws);
    s.service().footer().setProgress(u"", u"", 0.0f);
    EXPECT_TRUE(sameColor(s.pixel(10, h - 2), hex(0x181818)));
    EXPECT_EQ(s.service().mouseService->currentCursor, Platform::CursorShape::Arrow);
}

TEST(LayoutTest, HighDensityScalesTheFooterAndTheSeparators)
{
    SettingsTempFolder folder;
    folder.write("data/tarvok2.ini", "[Direct3D]\r\nHighDpiMode=1\r\n");
    Session s(folder, 144);
    s.addProgramPanes();
    EXPECT_EQ(s.service().footerHeight, 36);
    EXPECT_EQ(s.service().separatorSize, 8);
    const int h = s.main().clientHeight();
    // The panes' frames run over the footer's first row.
    EXPECT_TRUE(sameColor(s.pixel(5, h - 35), hex(0x181818)));
    EXPECT_TRUE(sameColor(s.pixel(5, h - 36), hex(0x3a3a3a)));
    EXPECT_TRUE(sameColor(s.pixel(5, h - 1), hex(0x181818)));
    // The gap between explorer and preview: the frame pixels and the separator between them.
    const auto& r = s.pane(u"メディアエクスプローラー:1")->clientRect;
    const int gapStart = r.x + r.width;
    EXPECT_EQ(s.pane(u"プレビュー編集")->clientRect.x - gapStart, 8);
    EXPECT_TRUE(sameColor(s.pixel(gapStart + 4, 100), hex(0x101010)));
    EXPECT_TRUE(sameColor(s.pixel(gapStart, 100), hex(0x3a3a3a)));
}

// A colour of the user's style.conf that is no colour is replaced by the installation's as
// the settings are read, with one warning naming it (start-up logs it); painting then has
// nothing to complain about.
TEST(LayoutTest, AnUnusableStyleColourPaintsWithTheInstallationsValueAndOneWarning)
{
    SettingsTempFolder folder;
    folder.write("data/style.conf", "[Color]\r\nFooter=zz11zz\r\n");
    LogCapture log;
    Session s(folder);
    s.service().updateLayout();
    const int h = s.main().clientHeight();
    EXPECT_TRUE(sameColor(s.pixel(5, h - 2), hex(0x181818)));
    for (const auto& line : log.lines)
        EXPECT_NE(line.type, &System::Log::ERROR) << line.text;
    const auto& warnings = Setting::SettingService::get()->settingWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("section=Color key=Footer"), std::string::npos) << warnings[0];
}
