/*
 * Builds a pane's title strip from an icon, a text and a row of buttons inside a layout area, and
 * turns presses into clicks or window moves. The buttons are children of the area, so the area is
 * laid out before them and destroyed after them. A press on a floating pane is decided between
 * drag and release by two flags, while a docked pane's press is settled at once. Drawing fills the
 * strip and hands the same background to the icon and buttons before painting them.
 */
#include "control/WindowTitleControl.h"

#include "control/ControlDraw.h"
#include "control/IconShapes.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/TopWindow.h"
#include "system/TranslateService.h"
#include "window/Menu.h"
#include "window/StyleBrushTable.h"
#include "window/WindowClient.h"
#include "window/WindowFloating.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

namespace Control {

using Window::StyleBrushTable;

WindowTitleControl::WindowTitleControl(Window::ControlContainer& parent, int32_t h, std::u16string titleText,
    const Platform::Canvas* iconBitmap)
    : WindowControlRenderTarget(parent, 0, 0, 0, h), title(std::move(titleText)), titleHeight(h)
{
    icon = std::make_unique<BitmapButtonControl>(*this, 2, 2, h - 4, h - 4);
    icon->bitmap = iconBitmap;
    icon->background = &brush(StyleBrushTable::kBackground);
    // The text starts at h + 2, just right of the icon, which covers 2 to h - 2.
    text = std::make_unique<TextControl>(*this, h + 2, 0, 0, 0, u"", TextControl::kLeft);
    area = std::make_unique<LayoutControl>(*this, 0, 2, 0, -2);
    // The button area takes no mouse events itself; its buttons do.
    if (area->mouseService)
        area->mouseService->removeMouse(area.get());
    Window::WindowClient* client = parent.owner;
    // The choice between the two menus is made once, from the client's state at construction.
    if (client && client->isFloating()) {
        // The floating window's menu hangs from the icon's bottom-left corner.
        icon->action = [this, client](ButtonControl&) {
            // Looked up at each click, since the client may have no floating window by then.
            Window::WindowFloating* floating = client->floating();
            if (!floating || !window)
                return;
            int x = icon->fullRect.x, y = icon->fullRect.y + icon->fullRect.height;
            window->clientToScreen(x, y);
            floating->showWindowMenu(x, y);
        };
    } else {
        icon->action = [client](ButtonControl&) {
            Platform::PopupEntry detach;
            detach.text = Window::menuText(u"個別ウィンドウ");
            detach.action = [client] {
                if (client)
                    client->setFloating(true);
            };
            int x = 0, y = 0;
            Platform::cursorPosition(x, y);
            Platform::runPopupMenu({detach}, x, y);
        };
    }
    updateTitle();
}

WindowTitleControl::~WindowTitleControl()
{
    // The buttons go before the area that is their parent.
    list.clear();
    area.reset();
    text.reset();
    icon.reset();
}

void WindowTitleControl::updateTitle()
{
    // title keeps the untranslated text, so this can be called again to translate it afresh.
    text->text = Translate::translate(title);
    text->textBrush = &brush(StyleBrushTable::kTextDisable);
}

// Expects the button to be in the list already, so count includes it. With a title height of 24,
// the third button widens the area to 72 and sits at offset 48, 20 wide, leaving a gap of 4.
// Earlier buttons keep their offsets and move left because the area grows to the left.
void WindowTitleControl::placeNew(ButtonControl& button)
{
    const int32_t count = static_cast<int32_t>(list.size());
    area->setAnchors(-(count * titleHeight), 2, 0, -2);
    area->updateLayout();
    button.setAnchors(titleHeight * (count - 1), 0, titleHeight - 4, 0);
    for (auto& b : list)
        b->updateLayout();
}

template <class B>
B& WindowTitleControl::add(std::unique_ptr<B> button)
{
    // Taken before the move empties the pointer. It stays valid when the vector grows, because the
    // button itself is on the heap.
    B& ref = *button;
    list.push_back(std::move(button));
    placeNew(ref);
    return ref;
}

BitmapButtonControl& WindowTitleControl::addBitmapButton(const Platform::Canvas* bitmap)
{
    auto& b = add(std::make_unique<BitmapButtonControl>(*area, 0, 0, 0, 0));
    b.bitmap = bitmap;
    b.background = &brush(StyleBrushTable::kBackground);
    return b;
}

IconButtonControl& WindowTitleControl::addIconButton(const IconButtonControl::Shape* glyph)
{
    auto& b = add(std::make_unique<IconButtonControl>(*area, 0, 0, 0, 0));
    b.glyph = glyph;
    b.glyphBrush = &brush(StyleBrushTable::kText);
    return b;
}

IconButtonControl& WindowTitleControl::addCloseButton(Window::WindowClient& client)
{
    IconButtonControl& b = addIconButton(&IconShapes::kCross);
    // The client is captured by reference and must outlive the button's action. A pane already
    // hidden is left alone, which spares a needless layout.
    b.action = [&client](ButtonControl&) {
        if (client.isHidden())
            return;
        client.setVisible(false);
        if (auto* service = Window::WindowService::get())
            service->updateLayout();
    };
    return b;
}

void WindowTitleControl::resize()
{
    // The area comes before the buttons, whose places depend on it.
    for (Window::WindowControl* c : {static_cast<Window::WindowControl*>(icon.get()),
             static_cast<Window::WindowControl*>(text.get()), static_cast<Window::WindowControl*>(area.get())})
        c->updateLayout();
    for (auto& b : list)
        b->updateLayout();
}

void WindowTitleControl::onLButtonDown(int32_t x, int32_t y)
{
    moving = false;
    if (!container.owner || !container.owner->isFloating()) {
        // A docked pane does not move: the press itself is the click.
        if (auto f = onClick)
            f(*this);
        return;
    }
    // The press is held; moving it hands the floating window to the desktop, releasing it
    // where it was pressed makes it a click.
    pressed = true;
    mouseService->pressedObject = this;
    mouseService->beginDrag(x, y, Platform::CursorShape::Arrow);
    floatingPress = true;
}

void WindowTitleControl::onMouseDrag(int32_t, int32_t)
{
    // Once the system has taken over the move, further drag events are ignored; if the start
    // fails, moving stays false and the next drag event tries again.
    if (moving || !container.owner || !container.owner->isFloating() || !window)
        return;
    moving = window->startSystemMove();
}

void WindowTitleControl::onLButtonUp(int32_t, int32_t)
{
    // A docked press leaves floatingPress false, so its release does not call onClick a second
    // time. Both flags are cleared before the handler runs, so it finds the strip ready for the
    // next press.
    const bool click = floatingPress && !moving;
    floatingPress = false;
    moving = false;
    if (!click)
        return;
    if (auto f = onClick)
        f(*this);
}

void WindowTitleControl::onMouseEnter()
{
    // The hover colour is used only when there is a click handler, so without one a redraw would
    // change nothing.
    if (onClick)
        draw();
}

void WindowTitleControl::onMouseLeave()
{
    if (onClick)
        draw();
}

void WindowTitleControl::onColorPickEnd(const Window::PickedColor* color)
{
    if (auto f = onColorPick)
        f(color);
}

void WindowTitleControl::draw()
{
    ControlScope scope(*this);
    if (scope.empty())
        return;
    // The children keep the address of this brush after drawing ends, so it has to refer to a
    // lasting brush, not a temporary.
    const Platform::Brush& back = brush(hovered && onClick ? StyleBrushTable::kGroupingSelect : StyleBrushTable::kGrouping);
    fillRectangle(0, 0, fullRect.width, fullRect.height, back);
    icon->background = &back;
    for (auto& b : list) {
        // The background is set through the concrete type; a button of another kind would keep its
        // own.
        if (auto* bitmapButton = dynamic_cast<BitmapButtonControl*>(b.get()))
            bitmapButton->background = &back;
        else if (auto* iconButton = dynamic_cast<IconButtonControl*>(b.get()))
            iconButton->background = &back;
    }
    // Painted last, since the fill above would cover them.
    icon->draw();
    text->draw();
    for (auto& b : list)
        b->draw();
}

} // namespace Control
