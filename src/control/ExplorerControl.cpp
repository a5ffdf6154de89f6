#include "control/ExplorerControl.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QTreeView>
#include <QWheelEvent>
#include <algorithm>

#include "platform/os/NameCompare.h"
#include "platform/ui/Application.h"
#include "platform/ui/TopWindow.h"
#include "system/Log.h"
#include "window/WindowClient.h"

namespace Control {
namespace {

QString toQString(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

std::u16string fromQString(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

std::vector<std::u16string> split(const std::u16string& text)
{
    std::vector<std::u16string> parts;
    if (text.empty())
        return parts;
    size_t from = 0;
    for (;;) {
        const size_t comma = text.find(u',', from);
        parts.push_back(text.substr(from, comma == std::u16string::npos ? std::u16string::npos : comma - from));
        if (comma == std::u16string::npos)
            return parts;
        from = comma + 1;
    }
}

std::u16string join(const std::vector<std::u16string>& parts)
{
    std::u16string out;
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? u"," : u"") + parts[i];
    return out;
}

int columnOf(const std::u16string& key)
{
    const auto& keys = ExplorerControl::columnKeys();
    auto it = std::find(keys.begin(), keys.end(), key);
    return it == keys.end() ? -1 : static_cast<int>(it - keys.begin());
}

// How each "FolderViewMode" shows the folder: the details view with its columns, or a list
// of names flowing down (list) or across (small icons, tiles), or icons in a grid (icons,
// thumbnails, content) or in one row (thumbnail strip). Unknown modes show the details.
struct ModeLook {
    int32_t mode;
    bool details;
    QListView::ViewMode listMode;
    QListView::Flow flow;
    bool wrapping;
    int smallIcon; // the icon size of the modes that ignore "FolderIconSize" (0: use it)
};
constexpr ModeLook kModeLooks[] = {
    {1, false, QListView::IconMode, QListView::LeftToRight, true, 0},
    {2, false, QListView::ListMode, QListView::LeftToRight, true, 16},
    {3, false, QListView::ListMode, QListView::TopToBottom, true, 16},
    {4, true, QListView::ListMode, QListView::TopToBottom, false, 16},
    {5, false, QListView::IconMode, QListView::LeftToRight, true, 0},
    {6, false, QListView::ListMode, QListView::LeftToRight, true, 0},
    {7, false, QListView::IconMode, QListView::LeftToRight, false, 0},
    {8, false, QListView::ListMode, QListView::TopToBottom, false, 0},
};

const ModeLook& lookOf(int32_t mode)
{
    for (const ModeLook& look : kModeLooks)
        if (look.mode == mode)
            return look;
    return kModeLooks[3];
}

// The steps Ctrl and the wheel go through, from the smallest look to the largest.
struct ModeStep {
    int32_t mode;
    int32_t iconSize;
};
constexpr ModeStep kModeSteps[] = {{4, 16}, {3, 16}, {2, 16}, {1, 48}, {1, 96}, {1, 256}};

// The rows in the order a desktop's file manager gives them: folders first, names as a user
// reads them (digits as numbers, case ignored), whatever locale the program runs under. The
// file system model's own sort collates by code unit under the "C" locale, putting "clip10"
// before "clip2".
class FolderOrder : public QSortFilterProxyModel {
public:
    explicit FolderOrder(QFileSystemModel& files) : files(files)
    {
        setSourceModel(&files);
        // Rows arrive from the listing thread in batches: each batch is sorted in.
        setDynamicSortFilter(true);
    }

    // The keys are of the names of one folder: another folder starts afresh.
    void forgetNames() { keys.clear(); }

    QFileSystemModel& files;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        const bool leftDir = files.isDir(left), rightDir = files.isDir(right);
        int order = 0;
        switch (left.column()) {
        case 1:
            order = leftDir != rightDir ? (leftDir ? -1 : 1) : compareNumbers(files.size(left), files.size(right));
            break;
        case 2:
            order = Platform::compareName(fromQString(files.type(left)), fromQString(files.type(right)));
            break;
        case 3:
            order = compareNumbers(files.lastModified(left).toMSecsSinceEpoch(),
                files.lastModified(right).toMSecsSinceEpoch());
            break;
        default:
            if (leftDir != rightDir)
                return leftDir;
            break;
        }
        const QString leftName = files.fileName(left), rightName = files.fileName(right);
        if (order == 0)
            order = keyOf(leftName).compare(keyOf(rightName));
        // Names equal to a user ("A" and "a") still keep one order from listing to listing.
        if (order == 0)
            return leftName < rightName;
        return order < 0;
    }

private:
    template <class T>
    static int compareNumbers(T a, T b) { return (a > b) - (a < b); }

    // A folder of ten thousand files is sorted with a key made once per name.
    const QCollatorSortKey& keyOf(const QString& name) const
    {
        auto it = keys.find(name);
        if (it == keys.end())
            it = keys.insert(name, Platform::nameSortKey(fromQString(name)));
        return *it;
    }
    mutable QHash<QString, QCollatorSortKey> keys;
};

// What both views do alike: a file is never opened or run, Backspace goes up, a right
// click asks for the pane's menu, Ctrl and the wheel change the look.
template <class Base>
class FolderList : public Base {
public:
    FolderList(ExplorerControl& owner, FolderOrder& rows) : owner(owner), rows(rows)
    {
        this->setModel(&rows);
        this->setSelectionMode(QAbstractItemView::ExtendedSelection);
        this->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Files leave as local file URLs, offered for copying; nothing is dropped in here.
        this->setDragEnabled(true);
        this->setDragDropMode(QAbstractItemView::DragOnly);
        this->setDefaultDropAction(Qt::CopyAction);
        // Only a click gives the list the keyboard: the window the desktop activates keeps it
        // for the program's own keys, and a list that took it would spend Tab on a search.
        this->setFocusPolicy(Qt::ClickFocus);
        QObject::connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
            const QModelIndex file = this->rows.mapToSource(index);
            if (this->rows.files.isDir(file))
                Platform::userActionCall([&] { this->owner.activateFolder(fromQString(this->rows.files.filePath(file))); });
        });
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Backspace) {
            Platform::userActionCall([this] { owner.browseUp(); });
            return;
        }
        // Tab walks the objects under the current frame, also while the list has the keyboard.
        if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
            e->ignore();
            return;
        }
        Base::keyPressEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        e->accept();
        if (auto menu = owner.onContextMenu)
            Platform::userActionCall(menu);
    }
    void wheelEvent(QWheelEvent* e) override
    {
        if (!(e->modifiers() & Qt::ControlModifier)) {
            Base::wheelEvent(e);
            return;
        }
        e->accept();
        owner.stepViewMode(e->angleDelta().y() > 0 ? 1 : e->angleDelta().y() < 0 ? -1 : 0);
    }

    ExplorerControl& owner;
    FolderOrder& rows;
};

} // namespace

// The two views over one model, one of them shown.
class ExplorerControl::View : public QWidget {
public:
    View(ExplorerControl& owner, QWidget* parent)
        : QWidget(parent), rows(model), details(owner, rows), list(owner, rows), layout(this)
    {
        model.setReadOnly(true);
        model.setRootPath(QDir::rootPath());
        details.setRootIsDecorated(false);
        // Every row is one line of text: the view need not measure each of ten thousand rows.
        details.setUniformRowHeights(true);
        details.setItemsExpandable(false);
        details.setSortingEnabled(true);
        list.setUniformItemSizes(true);
        list.setResizeMode(QListView::Adjust);
        list.setMovement(QListView::Static);
        layout.setContentsMargins(0, 0, 0, 0);
        layout.addWidget(&details);
        layout.addWidget(&list);
    }

    void setRoot(const QString& folder)
    {
        rows.forgetNames();
        const QModelIndex root = rows.mapFromSource(model.setRootPath(folder));
        details.setRootIndex(root);
        list.setRootIndex(root);
    }

    QFileSystemModel model;
    FolderOrder rows;
    FolderList<QTreeView> details;
    FolderList<QListView> list;
    QStackedLayout layout;
};

const std::vector<std::u16string>& ExplorerControl::columnKeys()
{
    static const std::vector<std::u16string> keys = {u"name", u"size", u"type", u"modified"};
    return keys;
}

ExplorerControl::ExplorerControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h,
    std::vector<std::u16string> defaultColumns)
    : WindowControl(parent, x, y, w, h), defaults(std::move(defaultColumns)),
      sectionName(parent.owner ? parent.owner->sectionName() : std::string()),
      config(sectionName.empty() ? nullptr : sectionName.c_str())
{
    if (config.name) {
        System::IniFile& document = System::Config::userDocument();
        config.load(document);
        saver = std::make_unique<System::Config::SectionSaver>(config, document);
    }
}

ExplorerControl::~ExplorerControl()
{
    if (view) {
        try {
            saveSetting();
        } catch (const std::exception& e) {
            System::Log::error("Control::ExplorerControl::~ExplorerControl", "%s", e.what());
        }
        delete view;
        view = nullptr;
    }
}

QTreeView* ExplorerControl::viewWidget() const { return view ? &view->details : nullptr; }
QListView* ExplorerControl::listWidget() const { return view ? &view->list : nullptr; }

QAbstractItemView* ExplorerControl::shownView() const
{
    if (!view)
        return nullptr;
    return lookOf(folderViewMode).details ? static_cast<QAbstractItemView*>(&view->details) : &view->list;
}

void ExplorerControl::applyViewMode()
{
    if (!view)
        return;
    const ModeLook& look = lookOf(folderViewMode);
    const int size = std::clamp(look.smallIcon ? look.smallIcon : folderIconSize, 16, 256);
    QListView& list = view->list;
    list.setViewMode(look.listMode);
    list.setFlow(look.flow);
    list.setWrapping(look.wrapping);
    list.setIconSize(QSize(size, size));
    // Icons sit in a grid wide enough for a short name under them.
    list.setGridSize(look.listMode == QListView::IconMode ? QSize(std::max(size + 32, 96), size + 40) : QSize());
    view->details.setIconSize(QSize(16, 16));
    view->layout.setCurrentWidget(look.details ? static_cast<QWidget*>(&view->details) : &list);
}

void ExplorerControl::stepViewMode(int direction)
{
    if (!view || direction == 0)
        return;
    // The step nearest to the present look, then one further.
    int at = 0;
    for (int i = 0; i < int(std::size(kModeSteps)); ++i)
        if (kModeSteps[i].mode == folderViewMode && (kModeSteps[i].iconSize <= folderIconSize || i == 0))
            at = i;
    at = std::clamp(at + direction, 0, int(std::size(kModeSteps)) - 1);
    folderViewMode = kModeSteps[at].mode;
    folderIconSize = kModeSteps[at].iconSize;
    applyViewMode();
}

void ExplorerControl::initialize()
{
    if (view || !window || !window->widget())
        return;
    view = new View(*this, window->widget());
    browseTo(folderPath);
}

void ExplorerControl::resize()
{
    if (visible && visibleRect.width > 0 && visibleRect.height > 0) {
        initialize();
        if (view) {
            // The rectangle is the client area's; the widget's own area starts above it, with
            // the menu bar.
            view->setGeometry(visibleRect.x, visibleRect.y + window->menuBarHeight(), visibleRect.width,
                visibleRect.height);
            view->show();
            view->raise();
        }
    } else if (view) {
        view->hide();
    }
}

void ExplorerControl::activateFolder(const std::u16string& path)
{
    saveSetting();
    browseTo(path);
}

bool ExplorerControl::browseTo(const std::u16string& path)
{
    QString target = toQString(path);
    bool found = !path.empty() && QFileInfo(target).isDir();
    if (!found) {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        target = !desktop.isEmpty() && QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
    }
    target = QFileInfo(target).absoluteFilePath();
    folderPath = fromQString(target);
    if (view) {
        view->setRoot(target);
        loadSetting();
    }
    if (auto f = onPathChanged)
        f(*this);
    return found;
}

void ExplorerControl::browseUp()
{
    QDir dir(toQString(folderPath));
    if (dir.cdUp())
        activateFolder(fromQString(dir.absolutePath()));
}

void ExplorerControl::loadSetting()
{
    if (!view)
        return;
    applyViewMode();
    QTreeView& details = view->details;
    const int sort = columnOf(sortColumn);
    if (sort >= 0) {
        details.sortByColumn(sort, sortDirection < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
    } else {
        // No column chosen to sort by: the header marks none, but the rows still come as a
        // folder listing does on any desktop, folders first and then by name, never in the
        // order the file system happens to keep them.
        details.header()->setSortIndicator(-1, Qt::AscendingOrder);
        view->rows.sort(0, Qt::AscendingOrder);
    }

    std::vector<std::u16string> keys = split(columnList);
    std::vector<std::u16string> widthTexts = split(columnWidth);
    std::vector<int> widths;
    for (const auto& k : keys)
        if (columnOf(k) < 0)
            columnNum = 0;
    for (const auto& t : widthTexts) {
        bool ok = false;
        const int w = QString::fromStdU16String(t).toInt(&ok);
        widths.push_back(ok ? w : 0);
    }
    if (columnNum == 0 || static_cast<size_t>(columnNum) != keys.size() || keys.size() != widths.size()) {
        keys = defaults;
        widths.assign(keys.size(), 0);
        columnNum = static_cast<int32_t>(keys.size());
    }
    QHeaderView* header = details.header();
    const int count = static_cast<int>(columnKeys().size());
    for (int c = 0; c < count; ++c)
        header->setSectionHidden(c, true);
    for (size_t i = 0; i < keys.size(); ++i) {
        const int c = columnOf(keys[i]);
        if (c < 0)
            continue;
        header->setSectionHidden(c, false);
        header->moveSection(header->visualIndex(c), static_cast<int>(i));
        // A width of 0 leaves the column at the view's own width.
        if (widths[i] > 0)
            header->resizeSection(c, widths[i]);
    }
}

void ExplorerControl::saveSetting()
{
    if (!view)
        return;
    // The mode and icon size are the members themselves: the look follows them.
    QHeaderView* header = view->details.header();
    const int sort = header->sortIndicatorSection();
    if (sort >= 0 && sort < static_cast<int>(columnKeys().size())) {
        sortColumn = columnKeys()[static_cast<size_t>(sort)];
        sortDirection = header->sortIndicatorOrder() == Qt::DescendingOrder ? -1 : 1;
    } else {
        sortColumn.clear();
    }
    std::vector<std::u16string> keys, widths;
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (c < 0 || c >= static_cast<int>(columnKeys().size()) || header->isSectionHidden(c))
            continue;
        keys.push_back(columnKeys()[static_cast<size_t>(c)]);
        widths.push_back(fromQString(QString::number(header->sectionSize(c))));
    }
    columnNum = static_cast<int32_t>(keys.size());
    columnList = join(keys);
    columnWidth = join(widths);
}

} // namespace Control
