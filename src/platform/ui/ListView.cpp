/*
 * Shows a table that stores only an item number per line and fetches texts and check marks from
 * the owner's handlers when it paints. An event filter on the viewport takes mouse presses, moves
 * and releases before QTableView sees them and turns them into handler calls with line and column,
 * -1 standing for no cell. The highlight therefore follows the pointer or selectLine, not a click.
 * New lines or columns go through a model reset, which drops the selection; refresh keeps it and
 * only has the cells read again.
 */
#include "platform/ui/ListView.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include "platform/ui/Application.h"

namespace Platform {
namespace {

QString toQString(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// Adapts the item numbers and the handlers to Qt's model interface. It keeps no texts, so what a
// handler answers must be ready whenever the view paints.
class LineModel : public QAbstractTableModel {
public:
    explicit LineModel(ListView::Handlers& handlers) : handlers(handlers) {}

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(lines.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(captions.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || size_t(index.row()) >= lines.size())
            return {};
        const int32_t item = lines[size_t(index.row())];
        if (role == Qt::DisplayRole && handlers.text)
            return toQString(handlers.text(item, index.column()));
        // Without a checked handler this role stays empty, and the view then draws no check box.
        if (role == Qt::CheckStateRole && index.column() == 0 && handlers.checked)
            return handlers.checked(item) ? Qt::Checked : Qt::Unchecked;
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && size_t(section) < captions.size())
            return toQString(captions[size_t(section)]);
        return {};
    }

    // Only the item can change its check: the view never writes it back.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // The change must happen between the two calls: the view then forgets its old indexes and its
    // selection instead of using them on different lines.
    void reset(std::function<void()> change)
    {
        beginResetModel();
        change();
        endResetModel();
    }
    void changed()
    {
        // The range needs a real first and last cell, which an empty table does not have.
        if (!lines.empty() && !captions.empty())
            emit dataChanged(index(0, 0), index(int(lines.size()) - 1, int(captions.size()) - 1));
    }

    // Refers to the handlers in Impl, which must outlive the model.
    ListView::Handlers& handlers;
    std::vector<int32_t> lines;
    std::vector<std::u16string> captions;
};

} // namespace

// Joins handlers, model and view, and is the event filter itself. The order of the members
// matters: the model takes a reference to the handlers, so they are declared before it. The view
// belongs to its parent widget.
struct ListView::Impl : QObject {
    Impl(QWidget* parent, Handlers h) : handlers(std::move(h)), model(handlers), view(new QTableView(parent))
    {
        view->setModel(&model);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSortingEnabled(false);
        view->setFocusPolicy(Qt::NoFocus);
        view->setWordWrap(false);
        view->setShowGrid(true);
        view->verticalHeader()->hide();
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->horizontalHeader()->setSectionsClickable(true);
        view->horizontalHeader()->setStretchLastSection(true);
        // Without tracking, moves arrive only while a button is held, and hover would not work.
        view->viewport()->setMouseTracking(true);
        // Mouse events of a scroll area go to its viewport, whose coordinates are also the ones
        // indexAt and visualRect use.
        view->viewport()->installEventFilter(this);
        QObject::connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
            if (handlers.headerClicked)
                userActionCall([&] { handlers.headerClicked(column); });
        });
        // Either way the cells move away from an open editor.
        for (QScrollBar* bar : {view->verticalScrollBar(), view->horizontalScrollBar()})
            QObject::connect(bar, &QScrollBar::valueChanged, this, [this] {
                // Runs on every change of the value, including those made by scroll() and
                // scrollSideways().
                if (handlers.scrolled)
                    handlers.scrolled();
            });
    }

    // Needs a valid index. Only the horizontal distance counts, over the full height of the cell:
    // an indicator of 16 and a margin of 2 give 16 + 4 + 4 = 24, so offsets 0 to 23 are on the
    // box.
    bool onCheckBox(const QModelIndex& index, const QPoint& point) const
    {
        if (!handlers.checked || index.column() != 0)
            return false;
        const QRect cell = view->visualRect(index);
        const int box = view->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
            2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 4;
        return point.x() - cell.left() < box;
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // A double click is handled as one more press, so fast clicking loses none.
        case QEvent::MouseButtonDblClick: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint p = e->position().toPoint();
            if (e->button() == Qt::LeftButton) {
                const QModelIndex index = view->indexAt(p);
                if (handlers.press)
                    userActionCall([&] {
                        handlers.press(index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1,
                            index.isValid() && onCheckBox(index, p));
                    });
                leftHeld = true;
            } else if (e->button() == Qt::RightButton && handlers.rightPress) {
                userActionCall(handlers.rightPress);
            }
            return true;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            QPoint p = e->position().toPoint();
            // Without a drag handler a move with the button held counts as hover.
            if (leftHeld && handlers.drag) {
                // Past the top or the bottom the lines scroll by the distance.
                const int h = view->viewport()->height();
                // In a viewport 200 high, y = 205 scrolls by 6 and y = -10 by -10.
                if (p.y() < 0)
                    scroll(p.y());
                else if (p.y() >= h)
                    scroll(p.y() - h + 1);
                // Brought back inside, the point finds the line now at the edge. The inner max
                // keeps the bounds in order when the viewport has no height.
                p.setY(std::clamp(p.y(), 0, std::max(0, h - 1)));
                const QModelIndex index = view->indexAt(p);
                userActionCall([&] { handlers.drag(index.isValid() ? index.row() : -1); });
            } else {
                // Over empty space the last highlight stays, though the handler is told -1.
                const QModelIndex index = view->indexAt(p);
                if (index.isValid())
                    view->selectRow(index.row());
                if (handlers.hover)
                    userActionCall([&] {
                        handlers.hover(index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1,
                            index.isValid() && onCheckBox(index, p));
                    });
            }
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                // Cleared even when there is no release handler, or later moves would go on as a
                // drag.
                leftHeld = false;
                if (handlers.release)
                    userActionCall(handlers.release);
            } else if (e->button() == Qt::RightButton && handlers.contextMenu) {
                const QModelIndex index = view->indexAt(e->position().toPoint());
                userActionCall([&] { handlers.contextMenu(index.isValid() ? index.row() : -1); });
            }
            return true;
        }
        default: return false;
        }
    }

    void scroll(int pixels)
    {
        // Never 0, as it is a divisor.
        const int rowHeight = std::max(1, view->verticalHeader()->defaultSectionSize());
        QScrollBar* bar = view->verticalScrollBar();
        // The scroll bar counts lines: at least one line per step in the asked direction.
        const int steps = pixels / rowHeight + (pixels > 0 ? 1 : pixels < 0 ? -1 : 0);
        bar->setValue(bar->value() + steps);
    }

    Handlers handlers;
    LineModel model;
    // Turns null when the parent deletes the view first.
    QPointer<QTableView> view;
    bool leftHeld = false;
};

ListView::ListView(DialogHost& host, int x, int y, int width, int height, Handlers handlers)
    : impl(std::make_unique<Impl>(host.widget(), std::move(handlers)))
{
    impl->view->setGeometry(x, y, width, height);
    // A child added to a window already on screen stays hidden until shown.
    impl->view->show();
}

ListView::~ListView()
{
    // The dialog's window owns the view; it may already be gone.
    if (impl->view) {
        // The view is not deleted here and may live on, so it is detached from the filter and the
        // model, which end with this object.
        impl->view->viewport()->removeEventFilter(impl.get());
        impl->view->setModel(nullptr);
    }
}

void ListView::setColumns(const std::vector<std::pair<std::u16string, int>>& columns)
{
    impl->model.reset([&] {
        impl->model.captions.clear();
        for (const auto& column : columns)
            impl->model.captions.push_back(column.first);
    });
    // Only after the reset does the header have these columns to size. The last one is stretched
    // to fill the space whatever its width says.
    for (size_t i = 0; i < columns.size(); ++i)
        impl->view->setColumnWidth(int(i), columns[i].second);
}

void ListView::setLines(std::vector<int32_t> items)
{
    // The highlight belongs to the item, not to its place: after a sort or a move it stays
    // on the entry the user picked, wherever that entry now shows.
    const int32_t selected = selectedLine();
    const std::vector<int32_t>& before = impl->model.lines;
    const int32_t item = selected >= 0 && size_t(selected) < before.size() ? before[size_t(selected)] : -1;
    impl->model.reset([&] { impl->model.lines = std::move(items); });
    const std::vector<int32_t>& after = impl->model.lines;
    const auto at = std::find(after.begin(), after.end(), item);
    if (item >= 0 && at != after.end())
        selectLine(int32_t(at - after.begin()));
}

const std::vector<int32_t>& ListView::lines() const { return impl->model.lines; }

// For when the handlers would answer differently but the lines are the same.
void ListView::refresh() { impl->model.changed(); }

// The result is in the coordinates of the view's parent, where a control beside the list can use
// it. A line or column out of range gives a width and height of 0.
DialogRect ListView::cellRect(int32_t line, int32_t column) const
{
    const QRect cell = impl->view->visualRect(impl->model.index(line, column));
    const QPoint origin = impl->view->viewport()->mapTo(impl->view->parentWidget(), cell.topLeft());
    return {origin.x(), origin.y(), cell.width(), cell.height()};
}

// A negative line is ignored, so this cannot clear the selection.
void ListView::selectLine(int32_t line)
{
    if (line >= 0 && line != selectedLine())
        impl->view->selectRow(line);
}

int32_t ListView::selectedLine() const
{
    const QModelIndexList rows = impl->view->selectionModel() ? impl->view->selectionModel()->selectedRows()
                                                              : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void ListView::scrollBy(int pixels) { impl->scroll(pixels); }

void ListView::scrollSideways(int pixels)
{
    QScrollBar* bar = impl->view->horizontalScrollBar();
    bar->setValue(bar->value() + pixels);
}

void ListView::focusDialog()
{
    // The list itself never keeps the focus: it goes to the window the list lies in.
    impl->view->window()->setFocus();
}

QWidget* ListView::widget() const { return impl->view; }

QWidget* ListView::window() const { return impl->view->window(); }

// The control must have the same parent as the list, since the rectangle and the stacking order
// are relative to it. It is shown before it gets the focus, because a hidden widget cannot take
// it. The place is computed once and does not follow later scrolling.
void ListView::placeOver(DialogControl& control, int32_t line, int32_t column)
{
    const DialogRect r = cellRect(line, column);
    control.setGeometry(r.x, r.y, r.width, r.height);
    control.setVisible(true);
    control.widget()->raise();
    control.setFocus();
}

void ListView::setPointer(Pointer pointer)
{
    // Set on the viewport, since that is what lies under the pointer over the cells.
    QWidget* viewport = impl->view->viewport();
    switch (pointer) {
    case Pointer::Default: viewport->unsetCursor(); break;
    case Pointer::Hand: viewport->setCursor(Qt::PointingHandCursor); break;
    case Pointer::Drag: viewport->setCursor(Qt::DragMoveCursor); break;
    }
}

} // namespace Platform
