#include "control/ExplorerControl.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTreeView>
#include <algorithm>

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

} // namespace

// The list itself. Activating an entry browses into a folder; a file is left alone: the
// view opens nothing and runs nothing. Backspace goes up a folder.
class ExplorerControl::View : public QTreeView {
public:
    View(ExplorerControl& owner, QWidget* parent) : QTreeView(parent), owner(owner)
    {
        model.setReadOnly(true);
        model.setRootPath(QDir::rootPath());
        setModel(&model);
        setRootIsDecorated(false);
        // Every row is one line of text: the view need not measure each of ten thousand rows.
        setUniformRowHeights(true);
        setItemsExpandable(false);
        setSortingEnabled(true);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Files leave as local file URLs, offered for copying; nothing is dropped in here.
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
        setDefaultDropAction(Qt::CopyAction);
        QObject::connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
            if (model.isDir(index))
                this->owner.activate(fromQString(model.filePath(index)));
        });
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Backspace) {
            owner.browseUp();
            return;
        }
        QTreeView::keyPressEvent(e);
    }

    QFileSystemModel model;
    ExplorerControl& owner;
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

QTreeView* ExplorerControl::viewWidget() const { return view; }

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
            view->setGeometry(visibleRect.x, visibleRect.y, visibleRect.width, visibleRect.height);
            view->show();
        }
    } else if (view) {
        view->hide();
    }
}

void ExplorerControl::activate(const std::u16string& path)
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
        view->setRootIndex(view->model.setRootPath(target));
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
        activate(fromQString(dir.absolutePath()));
}

void ExplorerControl::loadSetting()
{
    if (!view)
        return;
    view->setIconSize(QSize(folderIconSize, folderIconSize) / 3);
    const int sort = columnOf(sortColumn);
    if (sort >= 0)
        view->sortByColumn(sort, sortDirection < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        view->header()->setSortIndicator(-1, Qt::AscendingOrder);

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
    QHeaderView* header = view->header();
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
    folderIconSize = view->iconSize().width() * 3;
    QHeaderView* header = view->header();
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
