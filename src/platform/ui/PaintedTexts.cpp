/*
 * Writes texts to a file as they are painted, one line each with its place on the screen. An event
 * filter on the application sees the paint events of menus, menu bars, buttons, labels and item
 * views before the widgets do, and logs what they are about to show; logPaintedText also takes
 * texts from other code. The file pointer is shared state and the on/off switch: while it is null,
 * nothing is logged. The PaintedTextLog constructor opens the file and its destructor closes it.
 */
#include "platform/ui/PaintedTexts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

#include "platform/ui/Application.h"
#include "platform/ui/MenuPath.h"

namespace Platform {
namespace {

std::FILE* paintedTexts = nullptr;

std::u16string fromQString(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

void logAt(const QWidget& widget, const QRect& rect, const QString& text)
{
    const QPoint at = widget.mapToGlobal(rect.topLeft());
    logPaintedText(at.x(), at.y(), rect.width(), rect.height(), fromQString(text));
}

// A menu entry as the user reads it: without its mnemonic mark, a shown key after a tab.
QString entryText(const QAction& action)
{
    const QString text = action.menu() ? action.menu()->title() : action.text();
    QString shown = QString::fromStdU16String(shownLabel(fromQString(text)));
    if (const qsizetype tab = text.indexOf('\t'); tab >= 0)
        shown += text.mid(tab);
    return shown;
}

void logEntries(const QWidget& menu, const std::function<QRect(QAction*)>& geometry)
{
    for (QAction* a : menu.actions())
        if (a->isVisible() && !a->isSeparator())
            if (const QRect r = geometry(a); !r.isEmpty())
                logAt(menu, r, entryText(*a));
}

void logCells(const QAbstractItemView& view)
{
    const QAbstractItemModel* model = view.model();
    if (!model)
        return;
    const QRect shown = view.viewport()->rect();
    for (int row = 0; row < model->rowCount(view.rootIndex()); ++row)
        for (int column = 0; column < model->columnCount(view.rootIndex()); ++column) {
            const QModelIndex index = model->index(row, column, view.rootIndex());
            const QRect cell = view.visualRect(index);
            // Cells scrolled out of the viewport are not logged; a cell partly in view is, with
            // its full rectangle.
            if (!cell.intersects(shown))
                continue;
            // A check box is drawn before the text.
            const QVariant check = index.data(Qt::CheckStateRole);
            // An invalid value means the cell has no check box; a partly checked one is written "[
            // ] " like an unchecked one.
            const QString box = !check.isValid() ? QString() : check.toInt() == Qt::Checked ? "[x] " : "[ ] ";
            logAt(*view.viewport(), cell, box + index.data(Qt::DisplayRole).toString());
        }
}

} // namespace

// What a label shows of its text: on each of its lines, only what fits its width, the rest
// cut as "…"; a label that breaks its text into lines shows it whole where its height holds
// them.
QString shownText(const QLabel& label)
{
    const QRect area = label.contentsRect();
    if (!label.wordWrap()) {
        QStringList lines = label.text().split('\n');
        // elidedText works on a single line, so the text is split first and each line cut on its
        // own.
        for (QString& line : lines)
            line = label.fontMetrics().elidedText(line, Qt::ElideRight, area.width());
        return lines.join('\n');
    }
    // A wrapped text too high for the label is cut to the width of one line.
    return label.heightForWidth(area.width()) <= area.height() ? label.text()
                                                              : label.fontMetrics().elidedText(label.text(), Qt::ElideRight, area.width());
}

// Sees every paint of the toolkit's widgets; writes what each is about to show.
struct PaintedTextLog::Watch : QObject {
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !object->isWidgetType())
            return false;
        // An item view paints its cells in its viewport child, so the view is looked for as the
        // parent of the painted widget.
        auto* widget = static_cast<QWidget*>(object);
        if (auto* menu = qobject_cast<QMenu*>(widget))
            logEntries(*menu, [menu](QAction* a) { return menu->actionGeometry(a); });
        else if (auto* bar = qobject_cast<QMenuBar*>(widget))
            logEntries(*bar, [bar](QAction* a) { return bar->actionGeometry(a); });
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            logAt(*button, button->rect(), button->text());
        else if (auto* label = qobject_cast<QLabel*>(widget))
            logAt(*label, label->contentsRect(), shownText(*label));
        else if (auto* view = qobject_cast<QAbstractItemView*>(widget->parentWidget()); view && view->viewport() == widget)
            logCells(*view);
        return false;
    }
};

PaintedTextLog::PaintedTextLog()
{
    const char* path = std::getenv("TARVOK2_AUTOMATION_PAINTED");
    if (!path || !*path || !Application::automationMode() || paintedTexts)
        return;
    paintedTexts = std::fopen(path, "w");
    if (paintedTexts && QApplication::instance()) {
        watch = std::make_unique<Watch>();
        QApplication::instance()->installEventFilter(watch.get());
    }
}

PaintedTextLog::~PaintedTextLog()
{
    // The filter goes first: destroying it takes it off the application, so it sees no paint once
    // the file is closed.
    watch.reset();
    if (paintedTexts)
        std::fclose(paintedTexts);
    paintedTexts = nullptr;
}

void PaintedTextLog::startOver()
{
    if (!paintedTexts)
        return;
    // Buffered text must reach the file before it is emptied, or it would be written afterwards.
    // Without the rewind the next line would start at the old offset, behind a gap of zero bytes.
    std::fflush(paintedTexts);
    if (::ftruncate(::fileno(paintedTexts), 0) == 0)
        std::rewind(paintedTexts);
}

bool paintedTextsLogged() { return paintedTexts != nullptr; }

void logPaintedText(int x, int y, int width, int height, const std::u16string& text)
{
    if (!paintedTexts)
        return;
    // One line a text: a line break in it would start another.
    QString line = QString::fromStdU16String(text);
    line.replace('\n', ' ').replace('\r', ' ');
    // The text comes last because it may hold spaces: "Save as" at 10, 20, sized 80 by 24, gives
    // "10 20 80 24 Save as".
    std::fprintf(paintedTexts, "%d %d %d %d %s\n", x, y, width, height, line.toUtf8().constData());
    // Flushed at once, so a reader of the file sees the text while the program still runs.
    std::fflush(paintedTexts);
}

} // namespace Platform
