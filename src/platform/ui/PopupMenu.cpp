#include "platform/ui/PopupMenu.h"

#include <QActionGroup>
#include <QMenu>

#include "platform/os/LogHook.h"
#include "platform/ui/Application.h"
#include "platform/ui/TopWindow.h"

namespace Platform {
namespace {

QString toQString(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

void fill(QMenu& menu, const std::vector<PopupEntry>& entries, std::vector<std::pair<QAction*, const PopupEntry*>>& actions)
{
    // Consecutive radio items are one choice: Qt draws the radio mark for the actions of an
    // exclusive group, and a check mark otherwise.
    QActionGroup* choice = nullptr;
    for (const PopupEntry& e : entries) {
        if (!e.radio)
            choice = nullptr;
        if (e.separator) {
            menu.addSeparator();
            continue;
        }
        if (!e.submenu.empty()) {
            QMenu* sub = menu.addMenu(toQString(e.text));
            sub->setEnabled(e.enabled);
            fill(*sub, e.submenu, actions);
            continue;
        }
        QAction* a = menu.addAction(toQString(e.text));
        a->setEnabled(e.enabled);
        if (e.checked || e.radio) {
            a->setCheckable(true);
            a->setChecked(e.checked);
        }
        if (e.radio) {
            if (!choice) {
                choice = new QActionGroup(&menu);
                choice->setExclusive(true);
            }
            choice->addAction(a);
        }
        actions.emplace_back(a, &e);
    }
}

} // namespace

void runPopupMenu(const std::vector<PopupEntry>& entries, int screenX, int screenY)
{
    if (Application::skipsPopupMenus()) {
        log(2, "Platform::runPopupMenu", "popup menu not shown in automation mode.");
        return;
    }
    QMenu menu(mainWidget());
    std::vector<std::pair<QAction*, const PopupEntry*>> actions;
    fill(menu, entries, actions);
    releaseCaptures();
    QAction* chosen = menu.exec(QPoint(screenX, screenY));
    for (auto& [a, e] : actions)
        if (a == chosen && e->action) {
            guardedCall(e->action);
            break;
        }
}

} // namespace Platform
