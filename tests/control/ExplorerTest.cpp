// The folder view of the media explorer: where it opens, what it keeps in the pane's
// settings, that it only browses, and that files leave it as local file URLs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QListView>
#include <QMimeData>
#include <QWheelEvent>
#include <QStandardPaths>
#include <QTreeView>
#include <fstream>

#include "ControlTestSupport.h"
#include "control/ExplorerControl.h"
#include "system/IniFile.h"

using namespace ControlTest;

namespace {

class ExplorerTest : public ControlFixture {
public:
    void SetUp() override
    {
        // Only the files are made here. The session waits for start(), so a test can write its
        // settings before anything reads them.
        std::filesystem::create_directories(folder.path("media/sub"));
        std::ofstream(folder.path("media/a.txt")) << "aaaa";
        std::ofstream(folder.path("media/sub/b.txt")) << "b";
    }
    void TearDown() override
    {
        // After stop() these pointers are already empty, and resetting them again does nothing.
        explorer.reset();
        ControlFixture::TearDown();
    }
    void start(const std::string& ini = {})
    {
        // Without ini the file is left as it is, so start() after stop() reads what the last
        // session saved.
        if (!ini.empty())
            folder.write("data/tarvok2.ini", "[Window.control.test]\r\n" + ini);
        ControlFixture::SetUp();
        explorer = std::make_unique<Control::ExplorerControl>(controls(), 0, 0, 0, 0);
        // The constructor does not make the view; the first resize of a visible explorer does, so
        // the tests can use the widgets once this returns.
        explorer->resize();
    }
    void stop()
    {
        // The explorer goes before the session, as in TearDown. Tests read the settings file only
        // after this, when the session has finished with it.
        explorer.reset();
        ControlFixture::TearDown();
    }
    std::string saved(const std::string& key)
    {
        System::IniFile ini;
        ini.loadFile(folder.widePath("data/tarvok2.ini"));
        return ini.getSection("Window.control.test").findValue(key).text;
    }
    // The views show the files through the row order of the explorer.
    QSortFilterProxyModel& rows() { return *static_cast<QSortFilterProxyModel*>(explorer->viewWidget()->model()); }
    QFileSystemModel& model() { return *static_cast<QFileSystemModel*>(rows().sourceModel()); }
    // A path gives an index of the file model, but the view uses the sorted model on top of it, so
    // the index has to be mapped before the view can take it.
    QModelIndex row(const std::u16string& path) { return rows().mapFromSource(model().index(QString::fromStdU16String(path))); }
    std::u16string media(const std::string& name = {})
    {
        // absolutePath also drops a trailing slash, so an empty name gives the media folder in the
        // form folderPath has.
        return QDir(QString::fromStdString(folder.path("media/" + name))).absolutePath().toStdU16String();
    }

    std::unique_ptr<Control::ExplorerControl> explorer;
};

} // namespace

TEST_F(ExplorerTest, AMissingFolderOpensTheDesktopOrHomeAndIsWrittenBack)
{
    start("FolderPath=/no/such/folder\r\n");
    ASSERT_TRUE(explorer->isInitialized());
    // A machine may have no desktop folder, so the expected place is worked out by rule: the
    // desktop if it is a folder, otherwise home.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString expected = QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
    EXPECT_EQ(explorer->folderPath, QFileInfo(expected).absoluteFilePath().toStdU16String());
    stop();
    // The replacement is saved, so the missing folder is not tried again at the next start.
    EXPECT_EQ(saved("FolderPath"), QFileInfo(expected).absoluteFilePath().toStdString());
}

TEST_F(ExplorerTest, NavigationSortAndColumnsComeBack)
{
    start("FolderPath=" + folder.path("media") + "\r\n");
    QTreeView* view = explorer->viewWidget();
    // Into the folder as the user would, by activating it.
    Q_EMIT view->activated(row(media("sub")));
    EXPECT_EQ(explorer->folderPath, media("sub"));
    view->sortByColumn(1, Qt::DescendingOrder);
    // Both changes go against the defaults, where column 3 is shown and column 2 hidden, so the
    // second session can't pass just by using the defaults.
    view->header()->setSectionHidden(3, true);
    view->header()->setSectionHidden(2, false);
    view->header()->resizeSection(0, 150);
    stop();
    EXPECT_EQ(saved("SortColumn"), "size");
    // Descending order is stored as -1, and the columns by name in their order, with hidden ones
    // left out.
    EXPECT_EQ(saved("SortDirection"), "-1");
    EXPECT_EQ(saved("ColumnList"), "name,size,type");

    // No ini is given, so this session opens with what the first one left in the file.
    start();
    EXPECT_EQ(explorer->folderPath, media("sub"));
    QHeaderView* header = explorer->viewWidget()->header();
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_TRUE(header->isSectionHidden(3));
    EXPECT_FALSE(header->isSectionHidden(2));
    EXPECT_EQ(header->sectionSize(0), 150);
}

TEST_F(ExplorerTest, ActivatingAFileDoesNothingAndFilesLeaveAsLocalUrls)
{
    start("FolderPath=" + folder.path("media") + "\r\n");
    const QModelIndex file = model().index(QString::fromStdU16String(media("a.txt")));
    ASSERT_TRUE(file.isValid());
    int changes = 0;
    explorer->onPathChanged = [&](Control::ExplorerControl&) { ++changes; };
    // The view is handed the mapped index, while the model further down takes the unmapped one.
    Q_EMIT explorer->viewWidget()->activated(rows().mapFromSource(file));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(explorer->folderPath, media());
    // mimeData hands the object over to its caller, so the test has to own it.
    std::unique_ptr<QMimeData> data(model().mimeData({file}));
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_TRUE(data->urls()[0].isLocalFile());
    EXPECT_EQ(data->urls()[0].toLocalFile().toStdU16String(), media("a.txt"));
    // DragOnly lets files be dragged out and lets nothing be dropped in, which keeps the view from
    // moving or copying files.
    EXPECT_EQ(explorer->viewWidget()->dragDropMode(), QAbstractItemView::DragOnly);
}

TEST_F(ExplorerTest, ColumnSettingsThatDoNotAgreeFallBackToTheDefaults)
{
    // ColumnNum says 2 but both lists hold three entries. The set is then dropped as a whole, so
    // the hidden "type" column is not shown although the list names it.
    start("FolderPath=" + folder.path("media") + "\r\nColumnNum=2\r\nColumnList=name,size,type\r\nColumnWidth=100,0,80\r\n");
    QHeaderView* header = explorer->viewWidget()->header();
    EXPECT_EQ(explorer->columnNum, 3);
    EXPECT_FALSE(header->isSectionHidden(3)); // "modified" is a default column
    EXPECT_TRUE(header->isSectionHidden(2));
}

TEST_F(ExplorerTest, APaneHiddenBeforeItWasShownNeverMakesTheView)
{
    ControlFixture::SetUp();
    explorer = std::make_unique<Control::ExplorerControl>(controls(), 0, 0, 0, 0);
    // The flag must be cleared before the first resize, the step that would make the view.
    explorer->visible = false;
    explorer->resize();
    EXPECT_FALSE(explorer->isInitialized());
}

// The stored view mode is the look the folder is shown in; Ctrl and the wheel change it as the
// user goes, and it is kept. A right click on the list is the pane's.
TEST_F(ExplorerTest, TheViewModeIsAppliedChangedWithCtrlAndTheWheelAndKept)
{
    start("FolderPath=" + folder.path("media") + "\r\nFolderViewMode=1\r\nFolderIconSize=96\r\n");
    QListView* list = explorer->listWidget();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(explorer->shownView(), list);
    EXPECT_EQ(list->viewMode(), QListView::IconMode);
    EXPECT_EQ(list->iconSize(), QSize(96, 96));
    // Both views use the same model, so equal root indexes mean that they show the same folder.
    EXPECT_EQ(list->rootIndex(), explorer->viewWidget()->rootIndex());

    auto wheel = [&](int notches) {
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
            Qt::ControlModifier, Qt::NoScrollPhase, false);
        // The shown view is asked for at each notch, since a notch can swap the list for the tree.
        // Item views take wheel events on their viewport.
        QApplication::sendEvent(explorer->shownView()->viewport(), &e);
    };
    wheel(-1); // smaller: medium icons
    EXPECT_EQ(list->iconSize(), QSize(48, 48));
    wheel(-1); // small icons, flowing across
    EXPECT_EQ(list->viewMode(), QListView::ListMode);
    EXPECT_EQ(list->flow(), QListView::LeftToRight);
    wheel(-1); // list
    EXPECT_EQ(list->flow(), QListView::TopToBottom);
    // Three notches have gone from mode 1 to mode 3, and this number is what gets saved.
    EXPECT_EQ(explorer->folderViewMode, 3);

    int menus = 0;
    explorer->onContextMenu = [&] { ++menus; };
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), list->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(list->viewport(), &menu);
    EXPECT_EQ(menus, 1);
    stop();
    EXPECT_EQ(saved("FolderViewMode"), "3");
    EXPECT_EQ(saved("FolderIconSize"), "16");

    start();
    // The pointer in list belonged to the first explorer and died with it, so from here on the
    // widgets are asked for anew.
    EXPECT_EQ(explorer->shownView(), explorer->listWidget());
    wheel(-1); // details
    EXPECT_EQ(explorer->shownView(), explorer->viewWidget());
}
