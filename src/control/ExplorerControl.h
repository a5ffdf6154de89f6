#pragma once
// A folder view inside a pane: the files of one folder in a list the user browses (into
// folders and back up), sorts and arranges, and from which files are dragged out to the
// program's panes. It never opens or runs a file. The folder and the view's arrangement are
// kept in the hosting pane's section of the user's settings and come back next time.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "system/Config.h"
#include "window/WindowControl.h"

class QAbstractItemView;
class QListView;
class QTreeView;

namespace Control {

class ExplorerControl : public Window::WindowControl {
public:
    // The columns as the settings name them, in the view's order.
    static const std::vector<std::u16string>& columnKeys();

    ExplorerControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h,
        std::vector<std::u16string> defaultColumns = {u"name", u"size", u"modified"});
    ~ExplorerControl() override;

    void initialize();
    bool isInitialized() const { return view != nullptr; }
    // Shows the folder; a path that is not a folder opens the desktop folder (else home).
    bool browseTo(const std::u16string& path);
    // Up to the folder above.
    void browseUp();
    // Into a folder from the list: the settings of the one left are kept first.
    void activateFolder(const std::u16string& path);
    // Ctrl and the wheel: a larger look (1) or a smaller one (-1).
    void stepViewMode(int direction);
    void loadSetting();
    void saveSetting();

    void draw() override {}
    void resize() override;

    std::function<void(ExplorerControl&)> onPathChanged;
    // A right click on the list: the hosting pane's menu.
    std::function<void()> onContextMenu;
    // The details view (its header holds the columns), the list of the other modes, and
    // whichever of the two "FolderViewMode" shows.
    QTreeView* viewWidget() const;
    QListView* listWidget() const;
    QAbstractItemView* shownView() const;
    // "FolderViewMode" and "FolderIconSize" applied to the view now.
    void applyViewMode();

    std::u16string folderPath;
    int32_t folderViewMode = 4;
    int32_t folderIconSize = 48;
    std::u16string sortColumn;
    int32_t sortDirection = 1;
    int32_t columnNum = 0;
    std::u16string columnList;
    std::u16string columnWidth;

private:
    class View;

    std::vector<std::u16string> defaults;
    std::string sectionName;
    System::Config::Section config;
    System::Config::String configFolderPath{config, "FolderPath", &folderPath, u""};
    System::Config::Int configViewMode{config, "FolderViewMode", &folderViewMode, 4};
    System::Config::Int configIconSize{config, "FolderIconSize", &folderIconSize, 48};
    System::Config::String configSortColumn{config, "SortColumn", &sortColumn, u""};
    System::Config::Int configSortDirection{config, "SortDirection", &sortDirection, 1};
    System::Config::Int configColumnNum{config, "ColumnNum", &columnNum, 0};
    System::Config::String configColumnList{config, "ColumnList", &columnList, u""};
    System::Config::String configColumnWidth{config, "ColumnWidth", &columnWidth, u""};
    std::unique_ptr<System::Config::SectionSaver> saver;
    View* view = nullptr;
};

} // namespace Control
