// Reordering a filter block by dragging it among the neighbouring filters.
#include "component/EffectSetting.h"

#include <algorithm>

#include "component/SettingComponent.h"
#include "edit/EditService.h"
#include "edit/EffectManager.h"
#include "system/EventService.h"
#include "undo/UndoService.h"
#include "window/WindowMouseService.h"

namespace Component {

size_t EffectSetting::chainPosition() const
{
    const auto& object = settings.target();
    if (!object)
        return 0;
    const auto& chain = object->effects;
    return size_t(std::find(chain.begin(), chain.end(), effect) - chain.begin());
}

bool EffectSetting::isFilterAt(size_t position) const
{
    const auto& object = settings.target();
    return object && position < object->effects.size()
        && object->effects[position]->type == Effect::EffectBase::kFilter;
}

void EffectSetting::clearHighlight() { settings.clearHighlight(); }

void EffectSetting::onLButtonDown(int32_t, int32_t)
{
    if (!settings.target() || !mouseService)
        return;
    const size_t i = chainPosition();
    const bool draggable = isFilterAt(i) && ((i > 0 && isFilterAt(i - 1)) || isFilterAt(i + 1));
    // A press the header handed on belongs to the block from now on.
    mouseService->pressedObject = this;
    // The drag's origin is the block's top-left corner, so a drag event tells where the
    // mouse is from it.
    mouseService->beginDrag(fullRect.x - visibleRect.x, fullRect.y - visibleRect.y,
        draggable ? Platform::CursorShape::SizeNS : Platform::CursorShape::Forbidden);
    if (!draggable || settings.highlightedEffect == effect.get())
        return;
    settings.clearHighlight();
    settings.highlightedEffect = effect.get();
    draw();
}

void EffectSetting::onMouseDrag(int32_t, int32_t dy)
{
    if (settings.highlightedEffect != effect.get() || !mouseService)
        return;
    // Where the mouse is from the block's top now: the block moves under it with each swap.
    const int32_t y = mouseService->dragOriginY + dy - fullRect.y;
    const auto& list = settings.blockList();
    const auto at = std::find_if(list.begin(), list.end(), [&](const auto& b) { return b.get() == this; });
    if (at == list.end())
        return;
    const int32_t h = fullRect.height;
    // The thresholds differ by the neighbour's height, so that a tall block passing a short
    // one does not swap back on the next event.
    if (y < 0) {
        if (at == list.begin())
            return;
        const int32_t previous = (*(at - 1))->fullRect.height;
        if (y < std::min((h - previous) / 2, 0) - 4)
            moveAmongFilters(true);
    } else {
        if (at + 1 == list.end())
            return;
        const int32_t next = (*(at + 1))->fullRect.height;
        if (y > std::min(next, (h + next) / 2) + 4)
            moveAmongFilters(false);
    }
}

void EffectSetting::moveAmongFilters(bool up)
{
    const Edit::ObjectRef object = settings.target();
    const size_t i = chainPosition();
    if (!object || !isFilterAt(i) || (up ? i == 0 || !isFilterAt(i - 1) : !isFilterAt(i + 1)))
        return;
    {
        // The drag is one undo step: opened by the first swap, committed on release. Each
        // swap's transaction leaves it open and asks no pane to refresh: this pane moves its
        // blocks itself.
        Edit::UpdateSection section;
        Edit::EditService::get()->beginEdit(section);
        if (!dragUndoOpen) {
            if (auto* undo = Undo::UndoService::get()) {
                undo->openStep();
                undo->addObjectEffect(object);
            }
            dragUndoOpen = true;
        }
        if (up)
            Edit::EffectManager::swapWithPrevFilter(*object, effect.get());
        else
            Edit::EffectManager::swapWithNextFilter(*object, effect.get());
    }
    settings.swapBlocks(*this, up);
    settings.layoutBlocks();
    settings.resize();
    settings.draw();
}

void EffectSetting::onRelease()
{
    const bool commit = dragUndoOpen;
    dragUndoOpen = false;
    settings.clearHighlight();
    if (!commit)
        return;
    if (auto* undo = Undo::UndoService::get())
        undo->commit();
    // The other panes learn of the new order now; this block may not outlive the call.
    if (auto* events = Event::EventService::get())
        events->list<Event::kObjectsChanged>().fire(Event::ObjectRef{});
}

} // namespace Component
