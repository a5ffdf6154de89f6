/*
 * Runs one row of an effect block: it paints the ground, passes presses and hovers to handlers,
 * and carries edits into the effect's item. An edit opens a transaction, records the effect for
 * undo, and only then writes. One path changes the row's item alone, the other also the item at
 * the same position in the other selected objects. Ending the transaction can destroy the row, so
 * a weak token taken beforehand decides whether it may still reload and draw. Gestures instead
 * hold one undo step open from their beginning to their end.
 */
#include "component/EffectItemBaseControl.h"

#include <algorithm>

#include "component/EffectSetting.h"
#include "component/SettingComponent.h"
#include "control/ControlDraw.h"
#include "dialog/FileDialog.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "system/Exception.h"
#include "system/SettingService.h"
#include "undo/UndoService.h"
#include "window/StyleBrushTable.h"
#include "window/WindowMouseService.h"

namespace Component {

namespace {

// Works without a settings service too: the fallback then stands in for the style's value.
int32_t layoutValue(const char* key, int32_t fallback)
{
    auto* settings = Setting::SettingService::get();
    return settings ? settings->layout().findValue(key).toInt(fallback) : fallback;
}

} // namespace

// With no style value this gives 22 + 2 = 24.
int32_t EffectItemBaseControl::rowHeight() { return layoutValue("SettingItemHeight", 22) + 2; }

EffectItemBaseControl::EffectItemBaseControl(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>* effect,
    int32_t height)
    : WindowControlRenderTarget(block.rowContainer(), 0, 0, 0, height), block(block), settings(block.settings),
      effect(effect), labelWidth(layoutValue("SettingItemHeaderWidth", 110)),
      margin(layoutValue("SettingItemMarginWidth", 4)),
      children(std::make_unique<Window::ControlContainer>(container.owner, &fullRect, depth))
{
    children->clipRect = &visibleRect;
    children->holder = this;
    // The content spans the row beside its parts: a pointer resting on it rests on the row.
    content = std::make_unique<RowGroundPart<Control::LayoutControl>>(*this, *children, margin, 0, -margin, -2);
    // It lies under the row's parts: at equal depth the pointer goes to the nearer centre, and
    // the content's, in the row's middle, would take the clicks meant for the far half of a
    // wide editor beside it.
    content->depth = children->depth;
}

EffectItemBaseControl::~EffectItemBaseControl()
{
    // An open gesture is committed first, while the row is still whole. The handlers go before the
    // parts, and the content before the container it was built in.
    endGesture();
    hoverHandler = nullptr;
    pressHandler = nullptr;
    content.reset();
    children.reset();
}

void EffectItemBaseControl::onLButtonDown(int32_t, int32_t)
{
    if (!pressHandler)
        return;
    mouseService->dragStarted = true;
    // The copy keeps the callable alive while it runs, even if the press replaces the handler or
    // rebuilds the row. Nothing after the call touches the row.
    auto handler = pressHandler;
    handler();
}

void EffectItemBaseControl::onMouseEnter()
{
    if (pressHandler)
        draw();
}

void EffectItemBaseControl::onMouseLeave()
{
    if (pressHandler)
        draw();
}

void EffectItemBaseControl::onMouseHover()
{
    if (auto handler = hoverHandler)
        handler();
}

void EffectItemBaseControl::paintRowBackground()
{
    paintRowBackground(*this, hovered, settings.highlightedEffect == effect->get());
}

void EffectItemBaseControl::partHovered(bool on)
{
    // Repeated notices cost no redraw. Rows without a press handler still track the state but look
    // the same either way.
    if (hovered == on)
        return;
    hovered = on;
    if (pressHandler)
        draw();
}

const Platform::Brush& EffectItemBaseControl::groundBrush()
{
    // Highlight wins over hover, in the same order as the painting of the row background, so text
    // redrawn alone matches the ground around it.
    if (settings.highlightedEffect == effect->get())
        return brush(Window::StyleBrushTable::kGroupingSelect);
    return brush(pressHandler && hovered ? Window::StyleBrushTable::kGroupingHover : Window::StyleBrushTable::kGrouping);
}

void EffectItemBaseControl::paintRowBackground(Window::WindowControlRenderTarget& target, bool hovered, bool highlighted)
{
    const Window::Rect& r = target.fullRect;
    if (!highlighted) {
        target.fillRectangle(0, 0, r.width, r.height,
            target.brush(hovered ? Window::StyleBrushTable::kGroupingHover : Window::StyleBrushTable::kGrouping));
        return;
    }
    // The inset leaves the outer 2 units unpainted, so what was there before stays visible as a
    // frame.
    target.fillRectangle(2, 2, r.width - 2, r.height - 2, target.brush(Window::StyleBrushTable::kGroupingSelect));
}

void EffectItemBaseControl::draw()
{
    if (!visible || fullRect.width <= 0 || fullRect.height <= 0)
        return;
    {
        Control::ControlScope scope(*this);
        if (scope.empty())
            return;
        // Painted whether hovered or not: leaving must put the plain ground back.
        if (pressHandler)
            paintRowBackground();
    }
    // Walks a copy of the list, so a part added or removed during drawing can't invalidate the
    // loop. The row's own drawing scope has closed by now.
    for (Window::WindowControl* c : std::vector<Window::WindowControl*>(children->children))
        if (c->visible)
            c->draw();
}

void EffectItemBaseControl::updateLayout()
{
    WindowControl::updateLayout();
    // The row's share of the block's width.
    const int32_t left = fullRect.x, width = fullRect.width;
    // Both edges are computed from the left side and truncated alike, so neighbours sharing a
    // fraction meet without a gap. With left 10 and width 301, a fraction of 0.5 gives 10 + 150 =
    // 160 as the end of one row and the start of the next.
    const int32_t a = left + int32_t(float(width) * leftFraction);
    const int32_t b = left + int32_t(float(width) * rightFraction);
    if (leftFraction != 0.0f || rightFraction != 1.0f)
        setRect(a, fullRect.y, std::max(a, b), fullRect.y + fullRect.height);
}

void EffectItemBaseControl::resize() { layout(); }

void EffectItemBaseControl::layout() { children->updateLayout(); }

void EffectItemBaseControl::updateFile(const std::u16string&)
{
    // Rows that offer a file choice must override this; the base has nowhere to put a path.
    throw System::Exception::make("Component::EffectItemBaseControl::updateFile", "not implement.");
}

void EffectItemBaseControl::attachMediaInfoHover()
{
    hoverHandler = [this] {
        Effect::EffectRequest request;
        request.code = Effect::EffectRequest::kMediaInformation;
        // The effect is read through the pointer at hover time, so a replaced effect gets the
        // request and an empty one is skipped.
        if (const auto& e = *effect)
            e->onRequest(request);
    };
}

const Edit::ObjectRef& EffectItemBaseControl::target() const { return settings.target(); }

int32_t EffectItemBaseControl::itemPosition() const
{
    const Effect::EffectItem* own = getItem();
    const auto& items = (*effect)->items;
    const auto it = std::find(items.begin(), items.end(), own);
    return it == items.end() ? -1 : int32_t(it - items.begin());
}

void EffectItemBaseControl::beginChange(Edit::UpdateSection& section)
{
    auto* edit = Edit::EditService::get();
    edit->beginEdit(section);
    section.objectChanged = true;
    section.changedObject = target();
    section.refreshTimeSetting = true;
}

void EffectItemBaseControl::applyWrite(Edit::UpdateSection& section, Effect::EffectItem& own,
    const std::function<bool(const Effect::EffectItem&)>& sameClass,
    const std::function<void(Effect::EffectItem&)>& write)
{
    const Edit::ObjectRef object = target();
    const std::shared_ptr<Effect::EffectBase>& e = *effect;
    // Set again here because the caller may have begun the transaction without beginChange.
    section.objectChanged = true;
    section.changedObject = object;
    section.refreshTimeSetting = true;
    section.openUndoStep();
    auto* undo = Undo::UndoService::get();
    if (undo)
        undo->addEffectUpdate(e);
    write(own);
    Effect::EffectBase::notifyItemChanged(section, object.get(), e, own);
    writeSelected(own, sameClass, write, true);
}

void EffectItemBaseControl::writeSelected(const Effect::EffectItem& own,
    const std::function<bool(const Effect::EffectItem&)>& sameClass,
    const std::function<void(Effect::EffectItem&)>& write, bool record)
{
    const Edit::ObjectRef& object = target();
    auto* undo = Undo::UndoService::get();
    const auto& scene = Edit::EditService::get()->getCurrentScene();
    const int32_t k = itemPosition();
    if (!scene || !object || k < 0 || scene->selection.objects.empty())
        return;
    for (const auto& other : scene->selection.findSameEffects(*scene, *object, effect->get())) {
        // Items are matched by position first: for position 2 an effect with only two items is
        // skipped. The kind, name and class tests must all pass before the write, since typed rows
        // cast the item without a further check.
        if (other->items.size() <= size_t(k))
            continue;
        Effect::EffectItem& j = *other->items[size_t(k)];
        if (j.kind != own.kind || j.name != own.name || !sameClass(j))
            continue;
        if (record && undo)
            undo->addEffectUpdate(other);
        write(j);
    }
}

bool EffectItemBaseControl::writeOwn(const std::function<void()>& write, bool notify,
    const std::function<void(Edit::UpdateSection&)>& more)
{
    Effect::EffectItem* own = getItem();
    if (!own || !target())
        return false;
    // Taken before the transaction opens, because the row may be gone once the inner block closes;
    // from there on only this local may be consulted.
    const std::weak_ptr<int> life = lifeToken;
    {
        Edit::UpdateSection section;
        beginChange(section);
        section.openUndoStep();
        if (auto* undo = Undo::UndoService::get())
            undo->addEffectUpdate(*effect);
        write();
        if (notify)
            Effect::EffectBase::notifyItemChanged(section, target().get(), *effect, *own);
        if (more)
            more(section);
    }
    return showChange(life);
}

bool EffectItemBaseControl::showChange(const std::weak_ptr<int>& life)
{
    // Must come before any member is used, as the row may already be destroyed.
    if (life.expired())
        return false;
    reload();
    draw();
    return true;
}

bool EffectItemBaseControl::storeFile(const std::u16string& path, bool notify,
    const std::function<void(Edit::UpdateSection&)>& more)
{
    return writeOwn([this, &path] { getItem()->setFilePath(path); }, notify, more);
}

void EffectItemBaseControl::chooseFileFrom(std::u16string path, const std::u16string* filter)
{
    // The path is a by-value copy that the dialog overwrites with the choice; cancelling leaves
    // the item untouched.
    if (Dialog::showOpenFileDialog(path, filter ? *filter : std::u16string()))
        updateFile(path);
}

void EffectItemBaseControl::beginGesture()
{
    auto* undo = Undo::UndoService::get();
    if (!undo || !getItem())
        return;
    // Set only when a step is really opened, so the end has nothing to commit after an early
    // return.
    gestureOpen = true;
    undo->openStep();
    undo->addEffectUpdate(*effect);
    const auto& scene = Edit::EditService::get()->getCurrentScene();
    // Records every same effect without comparing items, so it may cover more than writeSelected
    // later changes. Writes during the gesture can therefore pass false for record.
    if (scene && target() && !scene->selection.objects.empty())
        for (const auto& other : scene->selection.findSameEffects(*scene, *target(), effect->get()))
            undo->addEffectUpdate(other);
}

void EffectItemBaseControl::endGesture()
{
    // Makes a second call harmless, which lets the destructor call this unconditionally.
    if (!gestureOpen)
        return;
    gestureOpen = false;
    if (auto* undo = Undo::UndoService::get())
        undo->commit();
}

} // namespace Component
