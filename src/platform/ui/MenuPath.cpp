/*
 * Walks a Qt menu bar by visible labels, to trigger an item or to list a menu's items, and sends
 * key presses to a window. chooseMenuPath and describeMenu both go through findMenu, which
 * descends one label at a time with findItem; labels are compared after shownLabel has stripped
 * them. The menus are not opened on screen: aboutToShow is emitted instead, so handlers that fill
 * or update a menu run before its items are read.
 */
#include "platform/ui/MenuPath.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace Platform {
namespace {

QString toQString(const std::u16string& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

std::u16string fromQString(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

QAction* findItem(QWidget* menu, const std::u16string& label)
{
    if (auto* m = qobject_cast<QMenu*>(menu))
        emit m->aboutToShow(); // the items shown depend on the state now
    // A submenu is matched by its title, other items by their text; of equal labels the first
    // wins.
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && shownLabel(fromQString(a->menu() ? a->menu()->title() : a->text())) == label)
            return a;
    return nullptr;
}

// The menu the labels name; null when a label is missing.
QWidget* findMenu(QWidget* bar, const std::vector<std::u16string>& labels)
{
    // With no labels the bar itself is the result, which lets describeMenu list the top menus.
    QWidget* menu = bar;
    for (const auto& label : labels) {
        QAction* a = findItem(menu, label);
        if (!a || !a->menu())
            return nullptr;
        menu = a->menu();
    }
    return menu;
}

} // namespace

std::u16string shownLabel(const std::u16string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\t')
            break;
        if (text[i] == u'&') {
            // Of a double mark the second is kept and both are consumed: "Save && E&xit" becomes
            // "Save & Exit".
            if (i + 1 < text.size() && text[i + 1] == u'&')
                out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

MenuPathResult chooseMenuPath(QWidget* bar, const std::vector<std::u16string>& labels)
{
    if (labels.empty())
        return MenuPathResult::NotFound;
    // The last label names the item, the rest its menu; end() - 1 needs the empty case ruled out
    // above.
    QWidget* menu = findMenu(bar, std::vector<std::u16string>(labels.begin(), labels.end() - 1));
    QAction* item = menu ? findItem(menu, labels.back()) : nullptr;
    if (!item || item->menu())
        return MenuPathResult::NotFound;
    if (!item->isEnabled())
        return MenuPathResult::Disabled;
    item->trigger();
    return MenuPathResult::Chosen;
}

bool describeMenu(QWidget* bar, const std::vector<std::u16string>& labels, std::vector<std::u16string>& lines)
{
    QWidget* menu = findMenu(bar, labels);
    if (!menu)
        return false;
    if (auto* m = qobject_cast<QMenu*>(menu))
        emit m->aboutToShow();
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            lines.push_back(u"-");
            continue;
        }
        const std::u16string text = fromQString(a->menu() ? a->menu()->title() : a->text());
        std::u16string line = shownLabel(text);
        // shownLabel cut the key text, so it is put back from the tab on: "&Save\tCtrl+S" gives
        // "Save\tCtrl+S".
        const size_t tab = text.find(u'\t');
        if (tab != std::u16string::npos)
            line += text.substr(tab);
        if (a->isCheckable() && a->isChecked())
            line += u" (checked)";
        if (!a->isEnabled())
            line += u" (greyed)";
        lines.push_back(line);
    }
    return true;
}

bool pressKey(QWidget* window, const std::u16string& key)
{
    const QKeySequence sequence = QKeySequence::fromString(toQString(key), QKeySequence::PortableText);
    if (!window || sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown)
        return false;
    // Only the first key combination of a sequence is sent.
    const QKeyCombination combination = sequence[0];
    const Qt::Key k = combination.key();
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    QString text;
    // Qt's letter keys have the codes of the capitals, so a plain A types "a". With Ctrl or Alt
    // the event carries no text.
    if (k >= Qt::Key_Space && k <= Qt::Key_AsciiTilde && !(modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        text = QChar(k).toLower();
    QKeyEvent press(QEvent::KeyPress, k, modifiers, text);
    QApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, k, modifiers, text);
    QApplication::sendEvent(window, &release);
    return true;
}

} // namespace Platform
