#pragma once
// A media explorer: a folder view with back, forward and parent buttons, a path field, a
// bookmark list shared by every explorer and kept in "%AppData%/explorer.ini", and menu
// items that jump to the program's own folders. It only browses: typed paths, bookmarks and
// menu items open folders, never a file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "system/EventService.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"

namespace Control {
class EditControl;
class ExplorerControl;
class IconButtonControl;
} // namespace Control

namespace Component {

class ExplorerComponent : public Window::WindowClientRenderTarget, public Event::EventInstance {
public:
    struct Bookmark {
        std::u16string name;
        std::u16string path;
    };

    explicit ExplorerComponent(int index);
    ~ExplorerComponent() override;

    void onContextMenu(int32_t x, int32_t y) override;
    void draw() override;
    void resize() override;
    std::u16string getTitle() const override;
    std::u16string getTabTitle() const override;
    void recreateInstance() override;

    void updatePathField();
    // Asks for the name ("ブックマークの追加"); a folder that does not exist or whose path
    // holds a line break is refused with a message.
    void addBookmark(const std::u16string& path);
    void removeBookmark(const std::u16string& path);
    void showBookmarkList();
    // Opens a folder: a typed path, a bookmark or a program folder.
    void browse(const std::u16string& path);
    void goBack();
    void goForward();

    static std::vector<Bookmark>& bookmarks();
    static std::u16string bookmarkFile();
    static void loadBookmarks();
    // Written to a temporary file and renamed; after a load that stopped at a broken
    // section, the old file is kept as explorer.ini.bak first. Failures are logged.
    static void saveBookmarks();
    // The name a folder proposes: its last component without what follows its last dot.
    static std::u16string proposedName(const std::u16string& path);

    int index() const { return instanceIndex; }
    Control::ExplorerControl& folderView() { return *explorer; }
    Control::EditControl& pathField() { return *path; }
    const std::u16string& currentFolder() const;

private:
    const Bookmark* bookmarkOf(const std::u16string& folder) const;
    void onNavigated();

    int instanceIndex;
    Window::ControlContainer controls{this, &clientRect};
    std::unique_ptr<Control::IconButtonControl> back, forward, parent, bookmarkButton;
    std::unique_ptr<Control::EditControl> path;
    std::unique_ptr<Control::ExplorerControl> explorer;
    std::vector<std::u16string> backList, forwardList;
    std::u16string shownFolder;
    bool historyMove = false;
};

} // namespace Component
