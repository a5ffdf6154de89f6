// The media explorer inside the real start-up: bookmarks proposed, replaced, refused and
// kept in explorer.ini (rewritten safely, the old file kept after a broken load), numbered
// instances with their own sections, and browsing that never opens a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "component/ExplorerComponent.h"
#include "component/PanesFixture.h"
#include "control/EditControl.h"
#include "control/ExplorerControl.h"
#include "platform/ui/AutomationAnswers.h"
#include "window/ListBox.h"
#include "window/ToolTips.h"

namespace {

namespace fs = std::filesystem;
using Component::ExplorerComponent;

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path iniPath() { return fs::path(System::WideToUtf8(ExplorerComponent::bookmarkFile())); }

class ExplorerProgram : public PanesTest::PanesFixture {};

TEST_F(ExplorerProgram, BookmarksAFolderUnderItsProposedName)
{
    fs::path ini;
    run([&] {
        ini = iniPath();
        const fs::path clips = makeFolder() / "clips.2024";
        fs::create_directories(clips);
        const std::u16string folder = System::Utf8ToWide(clips.string());
        EXPECT_EQ(ExplorerComponent::proposedName(folder), u"clips");
        ExplorerComponent::bookmarks().clear();
        auto* first = static_cast<ExplorerComponent*>(
            Window::WindowService::get()->findClient(u"メディアエクスプローラー:1"));
        // Without bookmarks the button only says how to get some.
        first->showBookmarkList();
        EXPECT_FALSE(Window::ListBox::isOpen());
        EXPECT_EQ(Window::ToolTips::shownText(), u"ブックマークを追加すると表示されます");
        Window::ToolTips::hide();
        // The name dialog takes its prefilled text; a second bookmark of that name replaces it.
        ASSERT_TRUE(Platform::AutomationAnswers::instance().parse(
            R"([{"dialog":"ブックマークの追加"},{"dialog":"ブックマークの追加"}])"));
        auto* pane = Window::WindowService::get()->findClient(u"メディアエクスプローラー:1");
        auto& explorer = *static_cast<ExplorerComponent*>(pane);
        explorer.addBookmark(folder);
        explorer.addBookmark(folder);
        ASSERT_EQ(ExplorerComponent::bookmarks().size(), 1u);
        EXPECT_EQ(ExplorerComponent::bookmarks()[0].name, u"clips");

        // Browsing there shows the bookmark's name in the field and as the title.
        explorer.browse(folder);
        EXPECT_EQ(explorer.currentFolder(), folder);
        EXPECT_EQ(explorer.pathField().text, u"clips");
        EXPECT_EQ(explorer.getTitle(), u"clips");

        // The bookmark button lists the bookmarks, the current folder's selected.
        explorer.showBookmarkList();
        EXPECT_TRUE(Window::ListBox::isOpen());
        EXPECT_EQ(Window::ListBox::count(), 1);
        EXPECT_EQ(Window::ListBox::selection(), 0);
        Window::ListBox::close();

        // A folder whose path holds a line break is refused.
        explorer.addBookmark(folder + u"\nx");
        EXPECT_EQ(ExplorerComponent::bookmarks().size(), 1u);

        // A file's path opens no file: the view goes to a folder instead.
        std::ofstream(clips / "take.wav") << "x";
        explorer.browse(System::Utf8ToWide((clips / "take.wav").string()));
        EXPECT_NE(explorer.currentFolder(), System::Utf8ToWide((clips / "take.wav").string()));
        EXPECT_TRUE(fs::is_directory(System::WideToUtf8(explorer.currentFolder())));
        explorer.goBack();
        EXPECT_EQ(explorer.currentFolder(), folder);

        // A typed path and Enter browse there; the field then shows the path again.
        const fs::path inner = clips / "inner";
        fs::create_directories(inner);
        explorer.pathField().setText(System::Utf8ToWide(inner.string()));
        EXPECT_TRUE(explorer.pathField().onKeyDown(13));
        EXPECT_EQ(explorer.currentFolder(), System::Utf8ToWide(inner.string()));
        EXPECT_EQ(explorer.pathField().text, System::Utf8ToWide(inner.string()));
        EXPECT_EQ(explorer.getTabTitle(), u"inner");

        // More explorers: numbered titles and sections of their own.
        ExplorerComponent second(1), third(2);
        EXPECT_EQ(second.title(), u"メディアエクスプローラー:2");
        EXPECT_EQ(third.title(), u"メディアエクスプローラー:3");
        EXPECT_EQ(third.sectionName(), "Window.explorer:3");
    });
    // The first explorer wrote the file at the end.
    const std::string text = readText(ini);
    EXPECT_NE(text.find("[bookmark.0]"), std::string::npos) << text;
    EXPECT_NE(text.find("name=clips"), std::string::npos) << text;
    EXPECT_NE(text.find("clips.2024"), std::string::npos) << text;
    EXPECT_EQ(text.find("[bookmark.1]"), std::string::npos) << text;
}

TEST_F(ExplorerProgram, ABrokenFileKeepsWhatWasReadAndIsKeptBeforeARewrite)
{
    const std::string broken = "[bookmark.0]\r\nname=a\r\npath=/tmp\r\n[bookmark.1]\r\nname=b\r\n";
    fs::path ini;
    run([&] {
        ini = iniPath();
        std::ofstream(ini, std::ios::binary) << broken;
        ExplorerComponent::loadBookmarks();
        ASSERT_EQ(ExplorerComponent::bookmarks().size(), 1u);
        EXPECT_EQ(ExplorerComponent::bookmarks()[0].path, u"/tmp");
        ExplorerComponent::saveBookmarks();
        EXPECT_EQ(readText(ini.string() + ".bak"), broken);
        EXPECT_EQ(readText(ini).find("name=b"), std::string::npos);

        // A failed write is logged and leaves what was there (here a folder in the way).
        fs::remove(ini);
        fs::create_directory(ini);
        fs::create_directory(ini / "kept");
        ExplorerComponent::saveBookmarks();
        EXPECT_TRUE(logged("[WARN]") && logged("bookmarks not saved."));
        EXPECT_TRUE(fs::is_directory(ini / "kept"));
        fs::remove_all(ini);
    });
}

} // namespace
