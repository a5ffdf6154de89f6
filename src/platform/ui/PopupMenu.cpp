#include "platform/ui/PopupMenu.h"

#include <QActionGroup>
#include <QMenu>

#include "platform/os/LogHook.h"
#include "platform/ui/Application.h"
#include "platform/ui/InputMessage.h"
#include "platform/ui/KeyMap.h"
#include "platform/ui/TopWindow.h"

namespace Platform {
namespace {

PopupState state;
std::function<void()> closedHook;

// The flag for as long as a scope runs, also when it throws; a menu opened by a command of
// another leaves the flag set for the rest of that command.
struct Active {
    Active() : was(state.active) { state.active = true; }
    ~Active() { state.active = was; }
    Active(const Active&) = delete;
    Active& operator=(const Active&) = delete;
    bool was;
};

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
        QAction* a = nullptr;
        if (!e.submenu.empty()) {
            // A submenu's entry carries the mark of what it holds (the chosen entry of a
            // switch menu sits in it) the same way an item does.
            QMenu* sub = menu.addMenu(toQString(e.text));
            sub->setEnabled(e.enabled);
            fill(*sub, e.submenu, actions);
            a = sub->menuAction();
        } else {
            a = menu.addAction(toQString(e.text));
            a->setEnabled(e.enabled);
        }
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
        if (e.submenu.empty())
            actions.emplace_back(a, &e);
    }
}

} // namespace

const PopupState& popupState() { return state; }

void setPopupClosedHook(std::function<void()> hook) { closedHook = std::move(hook); }

void runPopup(int screenX, int screenY, const std::function<std::function<void()>(QWidget* owner)>& track,
    const std::function<void()>& onClose)
{
    state.x = screenX;
    state.y = screenY;
    std::function<void()> chosen;
    if (Application::skipsPopupMenus()) {
        log(2, "Platform::runPopup", "popup menu not shown in automation mode.");
    } else {
        const Active open;
        releaseCaptures();
        chosen = track(modalOwner());
        // The menu had the keyboard: a modifier released meanwhile reached none of our windows.
        for (uint32_t key : {VirtualKey::kShift, VirtualKey::kControl, VirtualKey::kMenu})
            noteKey(key, queryKeyDown(key));
    }
    if (onClose)
        onClose();
    // The action is over, failed or not, when its error box shows.
    if (chosen)
        userActionCall([&] {
            const Active running;
            chosen();
        });
    if (closedHook)
        closedHook();
}

void runPopupMenu(const std::vector<PopupEntry>& entries, int screenX, int screenY, const std::function<void()>& onClose)
{
    runPopup(screenX, screenY, [&](QWidget* owner) -> std::function<void()> {
        QMenu menu(owner);
        std::vector<std::pair<QAction*, const PopupEntry*>> actions;
        fill(menu, entries, actions);
        QAction* chosen = menu.exec(QPoint(screenX, screenY));
        for (auto& [a, e] : actions)
            if (a == chosen && e->action)
                return e->action;
        return {};
    }, onClose);
}

int showChoiceMenu(const std::vector<std::u16string>& items, int checked)
{
    int chosen = -1;
    std::vector<PopupEntry> entries;
    for (size_t i = 0; i < items.size(); ++i) {
        PopupEntry e;
        e.text = items[i];
        e.radio = checked >= 0;
        e.checked = int(i) == checked;
        e.action = [&chosen, i] { chosen = int(i); };
        entries.push_back(std::move(e));
    }
    int x = 0, y = 0;
    cursorPosition(x, y);
    runPopupMenu(entries, x, y);
    return chosen;
}

} // namespace Platform
