/*
 * Runs the pane that edits the time curve of one number item. The curve control holds the one
 * current target, and the title, the menus and the refresh all read it from there. Targets come
 * from the focused object, from the title's menu or from a direct call, and each goes through
 * follow, which also brings the frame marker and the title up to date. Presets are applied to that
 * target through the curve control, or written from it to a file and loaded back into the shared
 * list.
 */
#include "component/EffectTimeSettingComponent.h"

#include <algorithm>

#include "component/EffectTimeSettingControl.h"
#include "component/PopupEntries.h"
#include "control/WindowTitleControl.h"
#include "dialog/InputDialogs.h"
#include "dialog/MessageBox.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectService.h"
#include "effect/MovementBase.h"
#include "effect/MovementParamsManager.h"
#include "effect/SafeName.h"
#include "menu/PopupMenuBuilder.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/SettingService.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "system/TranslateService.h"
#include "window/Menu.h"
#include "window/StyleBrushTable.h"
#include "window/StyleIconTable.h"
#include "window/ToolTips.h"
#include "window/WindowService.h"

namespace Component {

namespace {

constexpr int32_t kToolTipTime = 3000;

// Without an active translation service the text is returned as given.
std::u16string translated(int table, const char16_t* text)
{
    if (Translate::TranslateService::isActive())
        text = Translate::TranslateService::get()->translate(table, text);
    return text;
}

// Null both when there is no scene and when nothing in it is focused, so callers need a single
// test.
Edit::ObjectRef focusObject()
{
    const auto& scene = Edit::EditService::get()->getCurrentScene();
    return scene ? scene->focusObject : nullptr;
}

} // namespace

EffectTimeSettingComponent::EffectTimeSettingComponent()
    : WindowClientRenderTarget(u"時間制御編集", "Window.setting.time", System::StartupTables::timeSettingPlacement,
          Window::WindowClient::kDetachableFrameless)
{
    // Each flag is an integer member tied to its key; the code treats 1 as on and anything else as
    // off.
    static constexpr System::Config::IntMember<EffectTimeSettingComponent> kKeys[] = {
        {"DisplaySectionPosition", &EffectTimeSettingComponent::displaySectionPosition, 0},
        {"DisplaySectionTime", &EffectTimeSettingComponent::displaySectionTime, 0},
        {"ShowWindowTargetMovement", &EffectTimeSettingComponent::showWindowTargetMovement, 1},
    };
    parameters = System::Config::bindInts(config, *this, kKeys);
    config.load(System::Config::userDocument());
    saver = std::make_unique<System::Config::SectionSaver>(config, System::Config::userDocument());

    const int32_t h = Setting::SettingService::get()->layout().getValue("SettingItemHeight").toInt();
    title = std::make_unique<Control::WindowTitleControl>(controls, h, u"", &icon(Window::StyleIconTable::kClock));
    title->buttonArea().setAnchors(-h, 2, 0, -2);
    auto& presets = title->addBitmapButton(&icon(Window::StyleIconTable::kStack));
    presets.toolTip = u"制御点のプリセットを読込";
    presets.action = [this](Control::ButtonControl&) { showPresetMenu(); };
    title->onClick = [this](Control::WindowTitleControl&) { showTargetMenu(); };
    curve = std::make_unique<EffectTimeSettingControl>(controls, *this);
    // The curve starts at h, directly below the title, which was built with the same height.
    curve->setAnchors(0, h, 0, 0);

    auto* events = Event::EventService::get();
    events->addListener<Event::kFocusObjectChanged>(this, [this](const Event::ObjectRef& o) { onFocusObject(o); });
    events->addListener<Event::kFrameChanged>(this, [this](int frame) { curve->onFrameChanged(frame); });
    // Another scene has its own focused object and current frame, so both are taken over here.
    // Without a scene the null object makes onFocusObject release the target.
    events->addListener<Event::kSceneChanged>(this, [this](int) {
        const auto& scene = Edit::EditService::get()->getCurrentScene();
        onFocusObject(scene ? scene->focusObject : nullptr);
        if (scene)
            curve->onFrameChanged(scene->cursorFrame);
    });
    controls.updateLayout();
    updateTitle();
}

EffectTimeSettingComponent::~EffectTimeSettingComponent()
{
    // Taken down in the reverse order of construction; the curve control was built with a
    // reference to this pane and goes first.
    curve.reset();
    title.reset();
    saver.reset();
    // The listeners capture this pane, so one left registered would call into a destroyed object.
    Event::EventService::get()->removeListeners(this);
}

// Callers name only the object and the item, so the effect that holds the item is searched here.
// An item that is not in the object changes nothing and does not bring up the window.
void EffectTimeSettingComponent::setTarget(const Edit::ObjectRef& object, Effect::EffectItemNumber* item)
{
    if (!object || !item)
        return;
    const auto holder = std::find_if(object->effects.begin(), object->effects.end(), [item](const Undo::EffectRef& e) {
        return std::find(e->items.begin(), e->items.end(), item) != e->items.end();
    });
    if (holder == object->effects.end())
        return;
    // The target is set before the window is shown, so it appears with the right curve.
    follow({object, *holder, item});
    WindowClient::service->showClient(this);
}

// The title is written whatever setTarget returns, since it also shows the item's movement, which
// can differ while the item is the same.
void EffectTimeSettingComponent::follow(const ItemTarget& target)
{
    // The frame marker belongs to the object: a new one shows where the current frame lies in it.
    if (curve->setTarget(target.object, target.effect, target.item))
        if (const auto& scene = Edit::EditService::get()->getCurrentScene())
            curve->onFrameChanged(scene->cursorFrame);
    updateTitle();
}

// Does nothing when there is no pane, when the option to show the window is off, or when the item
// is not one curveItem accepts.
void EffectTimeSettingComponent::followMovement(const Edit::ObjectRef& object, Effect::EffectItemNumber* item)
{
    auto* window = System::Singleton<EffectTimeSettingComponent>::get();
    if (window && window->showWindowTargetMovement == 1 && curveItem(item))
        window->setTarget(object, item);
}

void EffectTimeSettingComponent::updateTitle()
{
    const ItemTarget& target = curve->itemTarget();
    std::u16string text;
    // A held item without a movement gets the same general title, in the disabled colour, as no
    // target at all.
    if (const auto* n = target.number(); n && n->movement) {
        text = target.getCurveTitle() + u" " + translated(Translate::TranslateService::Effect, n->movement->name);
        title->label().textBrush = &brush(Window::StyleBrushTable::kText);
    } else {
        text = translated(Translate::TranslateService::Menu, u"時間制御");
        title->label().textBrush = &brush(Window::StyleBrushTable::kTextDisable);
    }
    // The title control and its label each have their own text, so both are set before drawing.
    title->title = text;
    title->label().text = text;
    title->draw();
}

// Looks at one effect only: the first, or the second when the first is an input and another
// follows. With input, A and B that is A; a lone input is used itself. The first item there that
// curveItem accepts becomes the target. When there is none, later effects are not tried and the
// target is released. A hidden pane also releases its target here instead of following the focus.
void EffectTimeSettingComponent::onFocusObject(const Edit::ObjectRef& object)
{
    if (!isHidden() && object && !object->effects.empty()) {
        auto effect = object->effects.front();
        if (effect->type == Effect::EffectBase::kInput && object->effects.size() > 1)
            effect = object->effects[1];
        for (auto* item : effect->items)
            if (curveItem(item)) {
                follow({object, effect, item});
                return;
            }
    }
    // The title is rewritten only when a target was really let go.
    if (curve->releaseTarget())
        updateTitle();
}

// A null argument stands for a change that may concern any object; otherwise an edit to an object
// other than the target's is ignored.
void EffectTimeSettingComponent::refreshTimeSetting(const Edit::ObjectRef& changed)
{
    const ItemTarget& target = curve->itemTarget();
    if (!target || (changed && changed != target.object))
        return;
    // A moved or stretched object has the current frame at another place of its time.
    if (!curve->refreshFromItem())
        if (const auto& scene = Edit::EditService::get()->getCurrentScene())
            curve->onFrameChanged(scene->cursorFrame);
    updateTitle();
}

// Lists the items in effect order, with a grouped set of numbers standing as one entry under its
// first member. A group X, Y, Z gives only X while grouped is set and all three when it is not. A
// null object gives an empty list.
std::vector<ItemTarget> EffectTimeSettingComponent::collectCurveItems(const Edit::ObjectRef& object)
{
    std::vector<ItemTarget> list;
    if (!object)
        return list;
    for (const auto& effect : object->effects)
        for (auto* item : effect->items) {
            auto* n = curveItem(item);
            if (!n)
                continue;
            const auto* group = n->group;
            if (group && group->grouped && group->members.size() > 1 && group->members.front() != n)
                continue;
            list.push_back({object, effect, item});
        }
    return list;
}

// Built from the focused object, not from the held target, so it can offer items while the curve
// is empty. The mark compares item pointers, so no entry is marked when the target belongs to
// another object.
std::vector<Window::MenuEntry> EffectTimeSettingComponent::targetMenu()
{
    std::vector<Window::MenuEntry> menu;
    const Edit::ObjectRef object = focusObject();
    for (const ItemTarget& entry : collectCurveItems(object)) {
        Window::MenuEntry e;
        e.text = Window::menuLiteral(entry.getCurveTitle());
        e.checked = entry.item == curve->itemTarget().item;
        // The entry is captured by copy because the collected list is gone by the time a choice is
        // made.
        e.action = [this, entry] { follow(entry); };
        menu.push_back(std::move(e));
    }
    return menu;
}

void EffectTimeSettingComponent::showTargetMenu()
{
    // No focused object and an object without usable items are told apart, each with its own hint
    // in place of an empty menu.
    if (!focusObject()) {
        Window::ToolTips::showAtCursor(u"設定対象のオブジェクトをフォーカスすると表示されます", kToolTipTime);
        return;
    }
    const auto menu = targetMenu();
    if (menu.empty()) {
        Window::ToolTips::showAtCursor(u"時間制御の設定対象の項目がありません", kToolTipTime);
        return;
    }
    showPopup(menu);
}

std::vector<Window::MenuEntry> EffectTimeSettingComponent::presetMenu()
{
    std::vector<Window::MenuEntry> menu = builtEntries([this](Edit::MenuTarget& popup) {
        // The cache lives across the whole loop so that presets with the same label can share one
        // submenu.
        Menu::LabelCache submenus;
        for (Effect::MovementParamsDefine* preset : Effect::EffectService::get()->movementParams().getParamsList()) {
            if (preset->isHidden())
                continue;
            Edit::MenuTarget& under = Menu::getLabelSubMenu(Menu::getMenuLabel(*preset), popup, submenus);
            // The action holds the preset's values, not the preset pointer, so it does not depend
            // on the list staying as it is. They go to whatever target the curve holds when the
            // entry is chosen.
            under.insertItem(Window::menuLiteral(preset->getName()),
                [this, values = preset->getParams()] { curve->applyWithUndo(values); });
        }
    });
    menu.push_back(Window::MenuEntry::line());
    menu.push_back(menuItem(u"現在の設定でプリセットを作成", [this] { createPreset(); }));
    return menu;
}

void EffectTimeSettingComponent::showPresetMenu()
{
    // A target is needed for both uses of the menu: applying a preset changes it, and creating one
    // reads its curve.
    if (!curve->itemTarget()) {
        Window::ToolTips::showAtCursor(u"時間制御の設定対象を選択すると表示されます", kToolTipTime);
        return;
    }
    showPopup(presetMenu());
}

// Asks until the name is usable or the dialog is cancelled; cancelling leaves the files and the
// list unchanged.
void EffectTimeSettingComponent::createPreset()
{
    auto& manager = Effect::EffectService::get()->movementParams();
    std::vector<std::u16string> labels;
    for (const auto* label : manager.getParamsLabels())
        labels.push_back(*label);
    // Kept outside the loop, so what was entered is handed to the next dialog after a refused name
    // or a declined overwrite.
    std::u16string name, label, path;
    for (;;) {
        Dialog::InputNameLabelDialog dialog;
        dialog.title = u"プリセットを作成 - 時間制御";
        if (!dialog.inputNameAndLabel(u"プリセット名", name, label, labels))
            return;
        // The name becomes a file name in the user's folder: nothing that could leave it.
        if (!Effect::SafeName::isFileName(name)) {
            System::Log::warn("Component::EffectTimeSettingComponent::createPreset", "refused preset name : %s",
                System::WideToUtf8(name).c_str());
            Dialog::showError("使用できない文字が含まれています");
            continue;
        }
        path = manager.userFilePath(name);
        // The question comes only when the file exists, and a "no" leads back to the name dialog.
        if (!System::File::exists(path) || Dialog::showConfirm(u"同名のプリセットが存在しています\n上書きしますか？"))
            break;
    }
    try {
        Effect::MovementParamsDefine::saveMovementParamsFile(path, curve->buildParams());
    } catch (const std::exception& e) {
        // A full or read-only folder is told to the user; the curve and the program stay.
        System::Log::warn("Component::EffectTimeSettingComponent::createPreset", "%s", e.what());
        Dialog::showErrorText(u"プリセットの保存に失敗しました");
        return;
    }
    // The list has to be loaded again before the search, as the preset exists only as a file so
    // far. The label is not part of the save call, so it is set on the loaded entry, if one is
    // found under the name.
    manager.loadMovementParams();
    if (auto* preset = const_cast<Effect::MovementParamsDefine*>(manager.find(name)))
        preset->setMenuLabel(label);
}

void EffectTimeSettingComponent::addWindowMenu(std::vector<Window::MenuEntry>& menu)
{
    // The returned entry copies the member pointer and the repaint flag, so it stays usable after
    // this function ends. Choosing it turns 1 into 0 and any other value into 1.
    auto toggle = [this](const std::u16string& text, int32_t EffectTimeSettingComponent::*member, bool repaint) {
        return checkItem(text, this->*member == 1, [this, member, repaint] {
            this->*member = this->*member == 1 ? 0 : 1;
            if (repaint)
                draw();
        });
    };
    menu.push_back(toggle(u"中間点の位置を表示", &EffectTimeSettingComponent::displaySectionPosition, true));
    menu.push_back(toggle(u"中間点の時間を表示", &EffectTimeSettingComponent::displaySectionTime, true));
    menu.push_back(Window::MenuEntry::line());
    Window::MenuEntry options;
    options.text = Window::menuText(u"オプション");
    // No repaint here: this option decides whether followMovement shows the window, not what the
    // pane draws.
    options.submenu.push_back(toggle(u"時間制御の設定対象へ変更した時にウィンドウを表示",
        &EffectTimeSettingComponent::showWindowTargetMovement, false));
    menu.push_back(std::move(options));
    // The base class adds its entries last, so they stand below the pane's own.
    WindowClient::addWindowMenu(menu);
}

void EffectTimeSettingComponent::draw() { drawPane(controls); }

void EffectTimeSettingComponent::resize() { controls.updateLayout(); }

void EffectTimeSettingComponent::recreateInstance()
{
    // The callback makes the pane it is given visible.
    System::Singleton<EffectTimeSettingComponent>::recreateInstance(
        "System::Singleton<class Component::EffectTimeSettingComponent>::recreateInstance",
        [](EffectTimeSettingComponent& pane) { pane.setVisible(true); });
}

} // namespace Component
