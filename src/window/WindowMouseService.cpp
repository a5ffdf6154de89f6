#include "window/WindowMouseService.h"

#include "window/ToolTips.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/KeyMap.h"
#include "platform/ui/PressCatch.h"
#include "platform/ui/PopupMenu.h"
#include "system/SettingService.h"
#include "window/ShortcutService.h"
#include "window/ToolTips.h"

namespace Window {
namespace {

using Platform::InputKind;
using Platform::InputMessage;

int64_t packPoint(int32_t x, int32_t y)
{
    return (static_cast<int64_t>(static_cast<uint32_t>(y)) << 32) | static_cast<uint32_t>(x);
}

int32_t doubleClickTime()
{
    auto* s = Setting::SettingService::get();
    return s ? s->system().doubleClickTime : 500;
}

// Ends the running pick for a click or a leave that fell on none of the program's own drawing
// (a toolkit widget of ours, another program): never on the requester, so the pixel under the
// pointer is taken. No point of ours (-1) stands for where it fell.
void endColorPickElsewhere()
{
    if (auto* service = WindowMouseService::get()) {
        service->lastMovePoint = -1;
        service->endColorPick();
    }
}

void dragSize(int32_t& w, int32_t& h)
{
    auto* s = Setting::SettingService::get();
    w = std::max(1, s ? s->system().dragWidth : 6);
    h = std::max(1, s ? s->system().dragHeight : 6);
}

int64_t steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

WindowMouseService::WindowMouseService() : hideToolTip(ToolTips::hideOnMouseMove), now(steadyMilliseconds)
{
    // A popup menu has the keyboard while it is open: the release of a held key goes to it.
    Platform::setPopupClosedHook([this] { endReleasedKeyHold(); });
}

WindowMouseService::~WindowMouseService()
{
    Platform::setPopupClosedHook({});
    // Objects that outlive the dispatcher must not reach it any more.
    for (WindowMouse* o : objects)
        o->mouseService = nullptr;
}

void WindowMouseService::addMouse(WindowMouse* object) { objects.push_back(object); }

void WindowMouseService::removeMouse(WindowMouse* object)
{
    auto it = std::find(objects.begin(), objects.end(), object);
    if (it != objects.end()) {
        *it = objects.back();
        objects.pop_back();
    }
    for (WindowMouse** slot : {&focus, &pressedObject, &hover, &fileDragTarget, &keyHold, &colorPickRequester,
             &wheelTarget, &lastLeftPressed})
        if (*slot == object)
            *slot = nullptr;
    if (!colorPickRequester)
        Platform::catchWidgetPress({});
    if (!keyHold)
        keyHoldCode = 0;
}

bool WindowMouseService::contains(const WindowMouse* object) const
{
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

WindowMouse* WindowMouseService::objectAt(Platform::TopWindow* window, int32_t x, int32_t y,
    const std::function<bool(WindowMouse*)>& accepts) const
{
    WindowMouse* best = nullptr;
    int64_t bestDistance = 0;
    for (WindowMouse* o : objects) {
        if (o->window != window || !o->isShowing() || !o->rect || !o->rect->contains(x, y))
            continue;
        if (accepts && !accepts(o))
            continue;
        const Rect& r = *o->rect;
        const int64_t distance = std::llabs(static_cast<int64_t>(r.x) + r.width / 2 - x) +
            std::llabs(static_cast<int64_t>(r.y) + r.height / 2 - y);
        if (!best || o->depth > best->depth || (o->depth == best->depth && distance < bestDistance)) {
            best = o;
            bestDistance = distance;
        }
    }
    return best && best->enabled ? best : nullptr;
}

WindowMouse* WindowMouseService::hitTest(Platform::TopWindow* window, int32_t x, int32_t y,
    const std::function<bool(WindowMouse*)>& accepts)
{
    if (pressedObject)
        return busy ? nullptr : pressedObject;
    WindowMouse* best = objectAt(window, x, y, accepts);
    if (!best || busy)
        return nullptr;
    busy = true;
    return best;
}

bool WindowMouseService::dispatchMessage(Platform::TopWindow* window, const InputMessage& m)
{
    const bool wasBusy = busy;
    struct BusyReset {
        bool keep;
        ~BusyReset()
        {
            if (!keep)
                WindowMouseService::busy = false;
        }
    } reset{wasBusy};

    auto point = [](WindowMouse* o, int32_t x, int32_t y, auto f) { f(x - o->rect->x, y - o->rect->y); };
    switch (m.kind) {
    case InputKind::Activate:
        endReleasedKeyHold();
        return false;
    case InputKind::Deactivate:
        // Only the program losing the user ends a pick here: a click from one of its windows
        // into another moves the activation first, and that click ends the pick where it fell.
        if (colorPickRequester)
            Platform::afterProgramDeactivation(endColorPickElsewhere);
        return false;
    case InputKind::KillFocus:
        // Only the window that held the keyboard loses it. A click into another window of
        // the program reaches that window before the desktop moves the keyboard there, and
        // what the click focused must outlive the old window's loss.
        if (!focus || focus->window == window)
            killFocus(nullptr);
        return true;
    case InputKind::ContextMenu: {
        cancelColorPick();
        int32_t x = m.screenX, y = m.screenY;
        window->screenToClient(x, y);
        WindowMouse* target = hitTest(window, x, y, [](WindowMouse* o) { return o->acceptsContextMenu; });
        call(target, [&](WindowMouse* o) { point(o, x, y, [&](int32_t px, int32_t py) { o->onContextMenu(px, py); }); });
        return true;
    }
    case InputKind::MouseLeave:
        // Leaving the window is the pointer's next move too: a tip that goes with the mouse
        // would otherwise stay over whatever the pointer went to.
        if (hideToolTip)
            hideToolTip();
        if (pointerWindow == window)
            pointerWindow = nullptr;
        leaveHover();
        pointerLeft = true;
        return true;
    case InputKind::KeyDown:
        return handleKeyDown(window, m.key);
    case InputKind::KeyUp:
        if (keyHold && keyHoldCode == m.key)
            endKeyHold();
        return false;
    case InputKind::Char: {
        bool result = false;
        call(focus, [&](WindowMouse* o) { result = o->onChar(m.character); });
        return result;
    }
    case InputKind::SysKeyDown:
        cancelColorPick();
        lastSysKeyResult = runShortcut(m.key);
        return lastSysKeyResult;
    case InputKind::SysChar:
        return lastSysKeyResult;
    case InputKind::MouseMove:
        return handleMove(window, m);
    case InputKind::LButtonDown:
        return handleLeftPress(window, m);
    case InputKind::LButtonUp: {
        WindowMouse* target = hitTest(window, m.x, m.y);
        const bool holds = target && target->pressed;
        if (holds)
            point(target, m.x, m.y, [&](int32_t px, int32_t py) { target->onLButtonUp(px, py); });
        const bool result = holds && contains(target) && target->pressed && dragStarted;
        updateWindowCursor();
        window->releaseCapture();
        return result;
    }
    case InputKind::RButtonDown:
        cancelColorPick();
        notePress(window, m);
        window->setCapture();
        return pressRight(window, m.x, m.y);
    case InputKind::RButtonUp: {
        WindowMouse* target = hitTest(window, m.x, m.y, [](WindowMouse* o) { return o->acceptsRightButton; });
        const bool holds = target && target->pressed;
        if (holds)
            point(target, m.x, m.y, [&](int32_t px, int32_t py) { target->onRButtonUp(px, py); });
        const bool result = rightPressTookFocus || (holds && contains(target) && target->pressed && dragStarted);
        updateWindowCursor();
        window->releaseCapture();
        return result;
    }
    case InputKind::MouseWheel: {
        const int64_t t = tick();
        WindowMouse* target = hitTest(window, m.x, m.y, [&](WindowMouse* o) {
            // A burst of turns stays with its object; one whose object is gone (rows built
            // anew under the pointer) is over.
            return o->acceptsWheelEvents && o->acceptsWheel()
                && (!wheelTarget || o == wheelTarget || t - lastWheelTick > doubleClickTime());
        });
        killFocus(target);
        call(target, [&](WindowMouse* o) {
            wheelTarget = o;
            lastWheelTick = t;
            point(o, m.x, m.y, [&](int32_t px, int32_t py) { o->onMouseWheel(px, py, m.wheelDelta); });
        });
        updateWindowCursor();
        return true;
    }
    case InputKind::CaptureChanged: {
        WindowMouse* p = pressedObject;
        pressedObject = nullptr;
        dragArmed = false;
        // The released object still learns whether its press became a drag (a timeline drag
        // tells the panes its objects moved only then).
        if (p && p->pressed) {
            p->pressed = false;
            p->onRelease();
        }
        dragStarted = false;
        currentCursor = defaultCursor;
        updateWindowCursor();
        return true;
    }
    case InputKind::ImeString:
        if (!m.text.empty())
            call(focus, [&](WindowMouse* o) { o->onImeString(m.text); });
        return false;
    case InputKind::ImePreedit:
        call(focus, [&](WindowMouse* o) { o->onImePreedit(m.text); });
        return false;
    case InputKind::FileDragOver:
    case InputKind::FileDrop:
        return fileDrag(window, m);
    case InputKind::FileDragLeave:
        leaveFileDrag();
        return true;
    case InputKind::MouseActivate: {
        // The click that brings a window forward does nothing more when it lands on the
        // object pressed last (or on nothing when nothing was): coming back to the program
        // is not asking that object again. Elsewhere it acts as any press.
        if (wasBusy)
            return false;
        WindowMouse* target = hitTest(window, m.x, m.y);
        return target == lastLeftPressed;
    }
    case InputKind::MouseHover:
        call(hover, [&](WindowMouse* o) {
            if (!o->pressed)
                o->onMouseHover();
        });
        return true;
    }
    return false;
}

bool WindowMouseService::handleMove(Platform::TopWindow* window, const InputMessage& m)
{
    const int64_t packed = packPoint(m.x, m.y);
    if (packed != lastMovePoint && hideToolTip)
        hideToolTip();
    pointerWindow = window;
    int32_t x = m.x, y = m.y;
    if (dragArmed && currentCursor == Cursor::Hidden) {
        // Endless horizontal drag: the pointer goes back to where the drag began and the
        // distance it moved is added to the origin.
        if (dragStarted) {
            int sx = 0, sy = 0;
            Platform::cursorPosition(sx, sy);
            if (sx != endlessX || sy != endlessY) {
                dragOriginX += endlessX - sx;
                Platform::setCursorPosition(endlessX, endlessY);
                return true;
            }
        }
    } else {
        if (packed == lastMovePoint && !pointerLeft)
            return true;
        lastMovePoint = packed;
        pointerLeft = false;
    }
    if (colorPickRequester)
        return true;
    if (dragArmed) {
        if (!dragStarted) {
            const int32_t px = static_cast<int32_t>(lastPressPoint & 0xFFFFFFFF);
            const int32_t py = static_cast<int32_t>(lastPressPoint >> 32);
            const int32_t dx = std::abs(x - px), dy = std::abs(y - py);
            int32_t dragW = 0, dragH = 0;
            dragSize(dragW, dragH);
            if (dx == 0 && dy == 0)
                return true;
            if (dx < dragW && dy < dragH && tick() - lastPressTick < doubleClickTime())
                return true;
            dragStarted = true;
        }
        WindowMouse* target = hitTest(window, x, y);
        if (target && target->pressed)
            target->onMouseDrag(x - dragOriginX, y - dragOriginY);
        updateWindowCursor();
        return true;
    }
    currentCursor = defaultCursor;
    hoverAt(hitTest(window, x, y), x, y);
    updateWindowCursor();
    return true;
}

void WindowMouseService::hoverAt(WindowMouse* target, int32_t x, int32_t y)
{
    if (target != hover) {
        leaveHover();
        if (target && contains(target)) {
            hover = target;
            target->hovered = true;
            target->onMouseEnter();
            if (contains(target) && target->window)
                target->window->trackMouse();
        }
    }
    call(target, [&](WindowMouse* o) { o->onMouseMove(x - o->rect->x, y - o->rect->y); });
}

void WindowMouseService::refreshHover(Platform::TopWindow* window)
{
    if (!window || window != pointerWindow || pressedObject || dragArmed || colorPickRequester || lastMovePoint < 0)
        return;
    const int32_t x = static_cast<int32_t>(lastMovePoint & 0xFFFFFFFF), y = static_cast<int32_t>(lastMovePoint >> 32);
    WindowMouse* target = objectAt(window, x, y, {});
    if (target != hover)
        hoverAt(target, x, y);
}

void WindowMouseService::notePress(Platform::TopWindow* window, const InputMessage& m)
{
    if (hideToolTip)
        hideToolTip();
    // A press ends the pointer's rest: the hover it was waiting for does not come after the
    // release, where it would put the object's own tip over what the press showed (a button's
    // refusal, say). The next hover comes once the pointer enters another object, or when
    // the object asks for it again.
    window->cancelHover();
    window->takeFocus();
    const int64_t packed = packPoint(m.x, m.y);
    const int64_t t = tick();
    if (m.kind == lastPressKind && t - lastPressTick < doubleClickTime() && packed == lastPressPoint) {
        doubleClick = true;
        return;
    }
    lastPressKind = m.kind;
    lastPressTick = t;
    lastPressPoint = packed;
    doubleClick = false;
    if (packed != lastMovePoint) {
        InputMessage move;
        move.kind = InputKind::MouseMove;
        move.x = m.x;
        move.y = m.y;
        handleMove(window, move);
        busy = false;
    }
}

void WindowMouseService::handOverPress(WindowMouse* target)
{
    if (target == pressedObject)
        return;
    WindowMouse* old = pressedObject;
    pressedObject = target;
    dragArmed = false;
    if (old && old->pressed) {
        old->pressed = false;
        old->onRelease();
    }
}

bool WindowMouseService::handleLeftPress(Platform::TopWindow* window, const InputMessage& m)
{
    if (colorPickRequester) {
        endColorPick();
        return false;
    }
    notePress(window, m);
    window->setCapture();
    if (altLeftToRight && altLeftToRight() && Platform::isKeyDown(Platform::VirtualKey::kMenu))
        return pressRight(window, m.x, m.y);
    WindowMouse* target = hitTest(window, m.x, m.y);
    lastLeftPressed = target;
    killFocus(target);
    if (target && !contains(target))
        target = nullptr;
    handOverPress(target);
    if (target && contains(target) && !target->pressed)
        target->onLButtonDown(m.x - target->rect->x, m.y - target->rect->y);
    updateWindowCursor();
    return target && contains(target) && target->pressed;
}

bool WindowMouseService::pressRight(Platform::TopWindow* window, int32_t x, int32_t y)
{
    WindowMouse* target = hitTest(window, x, y, [](WindowMouse* o) { return o->acceptsRightButton; });
    rightPressTookFocus = killFocus(target);
    if (target && !contains(target))
        target = nullptr;
    handOverPress(target);
    if (target && contains(target) && !target->pressed)
        target->onRButtonDown(x - target->rect->x, y - target->rect->y);
    updateWindowCursor();
    return target && contains(target) && target->pressed;
}

bool WindowMouseService::handleKeyDown(Platform::TopWindow*, uint32_t key)
{
    cancelColorPick();
    if (dragArmed && pressedObject) {
        if (key >= Platform::VirtualKey::kLeft && key <= Platform::VirtualKey::kDown)
            dragStarted = true;
        if (pressedObject->onDragKeyDown(key))
            return true;
    }
    if (focus)
        return focus->onKeyDown(key);
    return runShortcut(key);
}

bool WindowMouseService::runShortcut(uint32_t key)
{
    if (shortcut)
        return shortcut(key);
    auto* table = ShortcutService::get();
    return table && table->execute(key);
}

void WindowMouseService::beginDrag(int32_t x, int32_t y, Cursor cursor)
{
    if (pressedObject) {
        pressedObject->pressed = true;
        dragArmed = true;
        dragStarted = false;
        dragOriginX = x + pressedObject->rect->x;
        dragOriginY = y + pressedObject->rect->y;
    } else if (!dragArmed) {
        return;
    }
    currentCursor = cursor;
    if (cursor == Cursor::Hidden)
        Platform::cursorPosition(endlessX, endlessY);
}

void WindowMouseService::setFocus(WindowMouse* object)
{
    if (!object || object->focused || focus == object)
        return;
    killFocus(nullptr);
    focus = object;
    object->focused = true;
    if (object->window)
        object->window->takeFocus();
}

bool WindowMouseService::killFocus(WindowMouse* object)
{
    if (!focus || focus == object)
        return false;
    WindowMouse* f = focus;
    focus = nullptr;
    const bool wasFocused = f->focused;
    f->focused = false;
    if (wasFocused)
        f->onKillFocus(object);
    if (keyHold && keyHoldCode == kHoldWhileFocused)
        endKeyHold();
    currentCursor = defaultCursor;
    updateWindowCursor();
    return true;
}

bool WindowMouseService::setKeyHold(WindowMouse* object, uint32_t key)
{
    if (keyHold)
        return false;
    keyHold = object;
    keyHoldCode = key;
    return true;
}

void WindowMouseService::endReleasedKeyHold()
{
    if (keyHold && (keyHoldCode == kHoldWhileFocused ? !focus : !Platform::queryKeyDown(keyHoldCode)))
        endKeyHold();
}

void WindowMouseService::endKeyHold()
{
    WindowMouse* o = keyHold;
    keyHold = nullptr;
    keyHoldCode = 0;
    call(o, [](WindowMouse* h) { h->onKeyHoldEnd(); });
}

void WindowMouseService::cancelColorPick()
{
    if (!colorPickRequester)
        return;
    WindowMouse* r = colorPickRequester;
    colorPickRequester = nullptr;
    Platform::catchWidgetPress({});
    r->onColorPickEnd(nullptr);
    currentCursor = defaultCursor;
}

void WindowMouseService::beginColorPick(WindowMouse* object)
{
    if (colorPickRequester == object)
        return;
    cancelColorPick();
    if (pressedObject) {
        WindowMouse* p = pressedObject;
        pressedObject = nullptr;
        if (p->pressed) {
            p->pressed = false;
            p->onRelease();
        }
    }
    dragArmed = false;
    leaveHover();
    colorPickRequester = object;
    // A click on a toolkit widget of ours (the menu bar, a file list) ends the pick too, as
    // one on the program's own drawing does.
    Platform::catchWidgetPress(endColorPickElsewhere);
    currentCursor = Cursor::ColorPick;
    updateWindowCursor();
}

bool WindowMouseService::endColorPick()
{
    if (!colorPickRequester)
        return false;
    WindowMouse* r = colorPickRequester;
    colorPickRequester = nullptr;
    Platform::catchWidgetPress({});
    const int32_t x = static_cast<int32_t>(lastMovePoint & 0xFFFFFFFF), y = static_cast<int32_t>(lastMovePoint >> 32);
    if (r->rect && r->rect->contains(x, y)) {
        r->onColorPickEnd(nullptr);
    } else {
        int sx = 0, sy = 0;
        Platform::cursorPosition(sx, sy);
        uint8_t rgb[3] = {0, 0, 0};
        if (Platform::screenPixel(sx, sy, rgb)) {
            PickedColor c{rgb[0], rgb[1], rgb[2]};
            r->onColorPickEnd(&c);
        } else {
            r->onColorPickEnd(nullptr);
        }
    }
    currentCursor = defaultCursor;
    updateWindowCursor();
    return true;
}

bool WindowMouseService::fileDrag(Platform::TopWindow* window, const InputMessage& m)
{
    if (m.files.empty())
        return true;
    const bool drop = m.kind == InputKind::FileDrop;
    // A drop hides whatever tip is shown, not only one that goes with the mouse.
    if (drop)
        ToolTips::hide();
    WindowMouse* target = hitTest(window, m.x, m.y, [](WindowMouse* o) { return o->acceptsFileDrop; });
    if (target != fileDragTarget) {
        leaveFileDrag();
        fileDragTarget = target;
    }
    call(target, [&](WindowMouse* o) {
        FileDropRecord record{m.files, false};
        const int32_t x = m.x - o->rect->x, y = m.y - o->rect->y;
        const bool taken = drop ? o->onFileDrop(x, y, record) : o->onFileDragOver(x, y, record);
        if (taken && m.accepted)
            *m.accepted = true;
        if (taken && !drop && window && !window->isActive())
            window->bringToFront();
    });
    // The drop ends the drag: its target is left as when the drag goes away.
    if (drop)
        leaveFileDrag();
    return true;
}

void WindowMouseService::leaveFileDrag()
{
    WindowMouse* target = fileDragTarget;
    fileDragTarget = nullptr;
    if (!target)
        return;
    ToolTips::hide();
    call(target, [](WindowMouse* o) { o->onFileDragLeave(); });
}

void WindowMouseService::leaveHover()
{
    WindowMouse* h = hover;
    hover = nullptr;
    if (h && h->hovered) {
        h->hovered = false;
        h->onMouseLeave();
        if (contains(h) && h->window)
            h->window->cancelTracking();
    }
}

void WindowMouseService::updateWindowCursor()
{
    if (currentCursor == appliedCursor)
        return;
    appliedCursor = currentCursor;
    // Like the class cursor: every program window shows it.
    std::vector<Platform::TopWindow*> windows;
    if (mainWindow)
        windows.push_back(mainWindow);
    for (WindowMouse* o : objects)
        if (o->window && std::find(windows.begin(), windows.end(), o->window) == windows.end())
            windows.push_back(o->window);
    for (Platform::TopWindow* w : windows)
        w->setCursor(currentCursor);
}

} // namespace Window
