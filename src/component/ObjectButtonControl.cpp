/*
 * Shows one object as a list entry and turns mouse input on it into edits. setObject stores the
 * object and the state derived from it, which draw later paints together with the selection state
 * read from the scene. Clicks go through the pane's edit service to the focus or the selection,
 * while the two toggles call edit commands. The held object must not be null, since nearly every
 * method dereferences it.
 */
#include "component/ObjectButtonControl.h"

#include <algorithm>

#include "component/ObjectListComponent.h"
#include "component/SceneButtonControl.h"
#include "component/EditLayerHeaderControl.h"
#include "control/ControlDraw.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "window/StyleBrushTable.h"
#include "window/StyleIconTable.h"
#include "window/ToolTips.h"

namespace Component {

using Effect::EffectBase;
using Icons = Window::StyleIconTable;
using Window::StyleBrushTable;

namespace {

// Null for an object without effects, so callers test the result before using it.
const EffectBase* firstEffect(const Edit::Object& object)
{
    return object.effects.empty() ? nullptr : object.effects.front().get();
}

// A null effect name is compared as an empty string, since a string view must not be built from
// null.
bool named(const EffectBase& effect, std::initializer_list<std::u16string_view> names)
{
    const std::u16string_view name = effect.name ? effect.name : u"";
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

size_t ObjectButtonControl::iconFor(const Edit::Object& object)
{
    // The first effect alone decides the kind, and an object without one gets the gear.
    const EffectBase* e = firstEffect(object);
    if (!e)
        return Icons::kGear;
    switch (e->type) {
    case EffectBase::kInput:
        // Tested before the names, so a clipping object shows the cut icon even when its input is
        // a film, a scene or a text.
        if (object.clipping)
            return Icons::kCut;
        if (named(*e, {u"動画ファイル", u"シーン"}))
            return Icons::kFilm;
        if (named(*e, {u"テキスト"}))
            return Icons::kLetterT;
        return e->media == EffectBase::kAudio ? Icons::kSpeaker : Icons::kPicture;
    case EffectBase::kControl:
        if (named(*e, {u"カメラ制御"}))
            return Icons::kCamera;
        if (named(*e, {u"グループ制御", u"グループ制御(音声)"}))
            return Icons::kLink;
        return Icons::kGear;
    case EffectBase::kFilter:
        return e->media == EffectBase::kVideo ? Icons::kSparkles : Icons::kGear;
    default:
        return Icons::kGear;
    }
}

ObjectButtonControl::ObjectButtonControl(Control::ListItemControl& list, ObjectListComponent& pane,
    std::shared_ptr<Edit::Object> object, int32_t itemHeight)
    : ButtonControl(list.itemContainer(), 0, 0, 0, itemHeight + 2), pane(pane), itemHeight(itemHeight)
{
    control = this;
    acceptsContextMenu = true;
    // With an itemHeight of 24, row is 42 and size is 18. The lock then starts at -42 and the
    // visibility toggle at -42 + 24 - 3 = -21, which leaves 3 between them and 3 after the second.
    // size stays at least 1 for very small heights.
    const int32_t h = itemHeight, row = 2 * h - 6, size = std::max(h - 6, 1);
    lock = std::make_unique<Control::CheckBitmapButtonControl>(*this, -row, 3, size, size, false);
    lock->toolTip = u"プレビュー編集の操作をロック";
    lock->checkedBitmap = &icon(Icons::kLocked);
    lock->uncheckedBitmap = &icon(Icons::kUnlockedGrey);
    lock->backgroundOf = [this]() -> const Platform::Brush& { return bodyBrush(); };
    visibility = std::make_unique<Control::CheckButtonControl>(*this, -row + h - 3, 3, size, size);
    // The whole object (every effect of a filter object); with Ctrl on a selected object,
    // every object of the selection.
    lock->setOnChange([this](Control::ButtonControl&) { Edit::EditCommand::setLockObject(objectRef, lock->checked); });
    // Like the lock's handler, this reads objectRef when it runs, so a reused entry's toggles act
    // on the object it shows now.
    visibility->setOnChange(
        [this](Control::ButtonControl&) { Edit::EditCommand::setEnableObject(objectRef, visibility->checked); });
    action = [this](ButtonControl&) { click(); };
    setObject(std::move(object));
}

ObjectButtonControl::~ObjectButtonControl()
{
    // The toggles were built on this control and their callbacks capture it, so they go before its
    // own members and bases do.
    visibility.reset();
    lock.reset();
}

bool ObjectButtonControl::setObject(std::shared_ptr<Edit::Object> object)
{
    // objectRef is null on the first call, so the icon is worked out then, and afterwards only
    // when a different object arrives. The state below is read again on every call, because it can
    // change while the object stays the same.
    if (object != objectRef) {
        objectRef = std::move(object);
        kindIcon = iconFor(*objectRef);
    }
    const EffectBase* e = firstEffect(*objectRef);
    // Renewed for every object the entry shows: a reused entry must not keep the last
    // object's tooltip or lock.
    const bool filter = e && e->type == EffectBase::kFilter;
    visibility->toolTip = filter ? u"フィルタ効果の有効・無効" : u"オブジェクトの表示・非表示";
    lock->visible = !(e && e->media == EffectBase::kAudio);
    // An object without effects ends up unlocked and disabled, and its name is drawn in the
    // disabled state.
    lock->checked = e && e->locked;
    effectEnabled = e && !e->disabled;
    visibility->checked = effectEnabled;
    return effectEnabled;
}

void ObjectButtonControl::click()
{
    Edit::EditService* edit = pane.edit;
    auto& scene = *edit->getCurrentScene();
    // A void pointer keeps only an address, and with several bases that address can depend on the
    // base chosen. The other handlers here cast to the same WindowMouse base, so they all name the
    // same owner.
    void* owner = static_cast<Window::WindowMouse*>(this);
    // An unset hook counts as Ctrl not held. A plain click only moves the focus and leaves the
    // rest of this method to Ctrl.
    if (!edit->hooks.isCtrlHeld || !edit->hooks.isCtrlHeld()) {
        edit->setFocusObject(objectRef);
        return;
    }
    // With nothing selected yet, the focused object joins first: if A has the focus and B is
    // clicked with Ctrl, A and then B are passed to selectObject.
    if (scene.selection.objects.empty() && scene.focusObject)
        edit->selectObject(owner, scene.focusObject, false);
    edit->selectObject(owner, objectRef, false);
}

void ObjectButtonControl::onKeyHoldEnd() { pane.edit->claimInputOwner(static_cast<Window::WindowMouse*>(this)); }

void ObjectButtonControl::onRelease()
{
    draw();
    pane.edit->claimInputOwner(static_cast<Window::WindowMouse*>(this));
}

void ObjectButtonControl::onContextMenu(int32_t x, int32_t y)
{
    Edit::EditService* edit = pane.edit;
    const bool ctrl = edit->hooks.isCtrlHeld && edit->hooks.isCtrlHeld();
    // The pane's menu depends on the scene's selection, so the object is selected before the menu
    // opens. Ctrl with an existing selection skips this, and the menu then works on that selection
    // as it is.
    if (!ctrl || edit->getCurrentScene()->selection.objects.empty())
        edit->selectObject(static_cast<Window::WindowMouse*>(this), objectRef, false);
    pane.onContextMenu(x, y);
}

void ObjectButtonControl::onMouseHover()
{
    const EffectBase* e = firstEffect(*objectRef);
    const auto& scene = *pane.edit->getCurrentScene();
    const auto& entry = const_cast<Edit::Scene&>(scene).getLayerEntry(objectRef->layer);
    const std::u16string layer =
        EditLayerHeaderControl::layerName(entry.layer ? entry.layer->name : std::u16string(), objectRef->layer);
    if (pane.edit->hooks.showToolTip)
        pane.edit->hooks.showToolTip(layer + u" : " + (e ? e->getDisplayName() : std::u16string()));
}

void ObjectButtonControl::draw()
{
    Control::ControlScope scope(*this);
    if (scope.empty() || fullRect.width <= 0 || fullRect.height <= 0)
        return;
    const auto& scene = *pane.edit->getCurrentScene();
    // The focus is highlighted only while nothing is selected. Once a selection exists, the
    // object's own flag decides, and a focused object outside it looks ordinary.
    const bool selected =
        scene.selection.objects.empty() ? scene.focusObject == objectRef : objectRef->selected;
    const Platform::Brush& body = selected ? brush(StyleBrushTable::kButtonBodySelect)
        : hovered                          ? brush(StyleBrushTable::kButtonBodyHover)
                                           : brush(StyleBrushTable::kButtonBody);
    const EffectBase* e = firstEffect(*objectRef);
    // The width passed leaves out the toggles' row and one more itemHeight: for 24 that is 42 + 24
    // = 66. A change to the row in the constructor must be matched here.
    drawListEntry(*this, body, &icon(kindIcon), e ? e->getDisplayName() : std::u16string(),
        fullRect.width - 3 * itemHeight + 6, effectEnabled);
    // The toggles come after the entry's body, which would otherwise paint over them.
    if (lock->visible)
        lock->draw();
    visibility->draw();
}

} // namespace Component
