/*
 * Keeps a large text editor pointed at the text item of the focused object. Focus and scene
 * events, showing the pane and openItem() lead to loadTarget(), which hands the editor a target or
 * takes it away; the title is dimmed when the editor is emptied. A hidden pane holds no target, so
 * it has to be visible before a target is loaded. refresh() runs after edits and either rereads
 * the text or lets go of a target that is gone. Writing changes back is the editor's work, not
 * done here.
 */
#include "component/EffectTextSettingComponent.h"

#include "component/EffectTextSettingControl.h"
#include "component/PopupEntries.h"
#include "control/EditScrollBarControl.h"
#include "control/WindowTitleControl.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemText.h"
#include "platform/ui/TopWindow.h"
#include "system/Singleton.h"
#include "system/StyleMetrics.h"
#include "window/Menu.h"
#include "window/StyleBrushTable.h"
#include "window/StyleIconTable.h"
#include "window/WindowFloating.h"
#include "window/WindowService.h"

namespace Component {

namespace {

constexpr int32_t kInset = 8;

// Null when there is no edit service, no current scene or no focused object; loadTarget() takes
// null as nothing to edit.
Edit::ObjectRef currentFocus()
{
    auto* edit = Edit::EditService::get();
    const auto& scene = edit ? edit->getCurrentScene() : nullptr;
    return scene ? scene->focusObject : nullptr;
}

} // namespace

EffectTextSettingComponent::EffectTextSettingComponent()
    : WindowClientRenderTarget(u"テキスト編集", "Window.setting.text", System::StartupTables::textSettingPlacement,
          Window::WindowClient::kDetachableFrameless)
{
    // Loaded before the listeners are added, since onFocusObject() reads the option from it.
    config.load(System::Config::userDocument());
    saver = std::make_unique<System::Config::SectionSaver>(config, System::Config::userDocument());

    // Metrics that are zero or negative fall back to fixed sizes, so the layout below never
    // collapses.
    const int32_t h = Setting::settingItemHeight > 0 ? Setting::settingItemHeight : 22;
    const int32_t s = Setting::scrollBarSize > 0 ? Setting::scrollBarSize : 20;
    title = std::make_unique<Control::WindowTitleControl>(controls, h, u"テキスト編集",
        &icon(Window::StyleIconTable::kLetterT));
    textEditor = std::make_unique<EffectTextSettingControl>(controls);
    // Negative anchors count from the far edge. With h 22 and s 20 the editor runs from 8, 30 to
    // 28 short of the right edge, exactly where the scroll bar begins.
    textEditor->setAnchors(kInset, h + kInset, -(kInset + s), -kInset);
    scroll = std::make_unique<Control::EditScrollBarControl>(controls, -(kInset + s), h + kInset, s, -kInset, *textEditor);
    acceptsWheelEvents = true;
    acceptsContextMenu = true;

    eventService->addListener<Event::kFocusObjectChanged>(this, [this](const Event::ObjectRef& o) { onFocusObject(o); });
    // The event carries no object, so the focus is looked up in the scene that is now current.
    eventService->addListener<Event::kSceneChanged>(this, [this](int) { onFocusObject(currentFocus()); });
    // The editor needs its place before loadTarget() makes it lay out text and scrolling.
    controls.updateLayout();
    loadTarget(currentFocus());
}

// Listeners go first, so that no event reaches a pane half taken down. The scroll bar refers to
// the editor and has to go before it.
EffectTextSettingComponent::~EffectTextSettingComponent()
{
    eventService->removeListeners(this);
    scroll.reset();
    textEditor.reset();
    title.reset();
}

// Only the first effect counts, and only under the text effect's name. The item returned belongs
// to that effect, so a caller that keeps the pointer should ask for the effect as well; it is
// written on success only.
Effect::EffectItemText* EffectTextSettingComponent::findTextItem(const Edit::Object& object,
    std::shared_ptr<Effect::EffectBase>* effect)
{
    if (object.effects.empty() || !object.effects.front())
        return nullptr;
    const auto& first = object.effects.front();
    if (std::u16string_view(first->name) != u"テキスト")
        return nullptr;
    // Null entries, and items of the text kind that are of another class, are passed over.
    for (Effect::EffectItem* item : first->items)
        if (item && item->kind == Effect::kItemText)
            if (auto* text = dynamic_cast<Effect::EffectItemText*>(item)) {
                if (effect)
                    *effect = first;
                return text;
            }
    return nullptr;
}

void EffectTextSettingComponent::loadTarget(const Edit::ObjectRef& object)
{
    if (!isHidden() && object) {
        std::shared_ptr<Effect::EffectBase> effect;
        if (Effect::EffectItemText* item = findTextItem(*object, &effect)) {
            // The same target keeps its caret and scroll position.
            textEditor->holdTarget({object, effect, item});
            setTitleEnabled(true);
            return;
        }
    }
    // Reports whether anything was held, so moving between objects without text does not redraw
    // the title each time.
    if (textEditor->releaseTarget())
        setTitleEnabled(false);
}

void EffectTextSettingComponent::onFocusObject(const Edit::ObjectRef& object)
{
    if (!isHidden()) {
        loadTarget(object);
        return;
    }
    // A hidden pane opens itself only if the option is on and the object really has text.
    if (showWindowFocusTextObject != 0 && object && findTextItem(*object, nullptr))
        if (Window::WindowClient::service)
            Window::WindowClient::service->showClient(this); // loads the target through setVisible
}

void EffectTextSettingComponent::refresh()
{
    const ItemTarget& t = textEditor->target();
    if (!t)
        return;
    // A deleted object, or an effect no longer in its chain, leaves nothing to edit.
    if (t.isAlive())
        textEditor->reloadText();
    else if (textEditor->releaseTarget())
        setTitleEnabled(false);
}

// The pane is shown first because loadTarget() releases the target while it is hidden. Showing may
// load the focused object; the call further down then switches to the one asked for.
void EffectTextSettingComponent::openItem(const Edit::ObjectRef& object)
{
    if (isHidden() && Window::WindowClient::service)
        Window::WindowClient::service->showClient(this);
    if (isFloating() && floating()->topWindow())
        floating()->topWindow()->bringToFront();
    loadTarget(object);
    // An object without text leaves the editor empty, and it then gets no focus.
    if (textEditor->hasTarget())
        textEditor->setFocus(true);
}

void EffectTextSettingComponent::setTitleEnabled(bool enabled)
{
    title->label().textBrush = &brush(enabled ? Window::StyleBrushTable::kText : Window::StyleBrushTable::kTextDisable);
    title->draw();
}

void EffectTextSettingComponent::draw()
{
    drawPane(controls, [this] {
        fillRectangle(0, 0, clientRect.width, clientRect.height, brush(Window::StyleBrushTable::kBackground));
    });
}

void EffectTextSettingComponent::resize() { controls.updateLayout(); }

void EffectTextSettingComponent::addWindowMenu(std::vector<Window::MenuEntry>& menu)
{
    Window::MenuEntry options;
    options.text = Window::menuText(u"オプション");
    // Any value but 0 counts as on, and a toggle leaves 0 or 1.
    options.submenu.push_back(checkItem(u"テキストオブジェクトのフォーカス時にウィンドウを表示",
        showWindowFocusTextObject != 0, [this] { showWindowFocusTextObject = showWindowFocusTextObject != 0 ? 0 : 1; }));
    menu.push_back(std::move(options));
    WindowClient::addWindowMenu(menu);
}

void EffectTextSettingComponent::setVisible(bool visible)
{
    // The base goes first, because loadTarget() asks isHidden() and would otherwise still find the
    // pane hidden.
    WindowClient::setVisible(visible);
    if (visible)
        loadTarget(currentFocus());
    else if (textEditor->releaseTarget())
        setTitleEnabled(false);
}

void EffectTextSettingComponent::onMouseWheel(int32_t x, int32_t y, int16_t delta)
{
    // The wheel works anywhere over the pane: the point is moved from pane to scroll bar
    // coordinates and passed on.
    const Window::Rect& r = *scroll->rect;
    scroll->onMouseWheel(x + rect->x - r.x, y + rect->y - r.y, delta);
}

void EffectTextSettingComponent::recreateInstance()
{
    // The new pane is made visible, which also loads the current focus into it.
    System::Singleton<EffectTextSettingComponent>::recreateInstance(
        "System::Singleton<class Component::EffectTextSettingComponent>::recreateInstance",
        [](EffectTextSettingComponent& pane) { pane.setVisible(true); });
}

} // namespace Component
