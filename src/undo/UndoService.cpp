/*
 * Records edits as steps and replays them. openStep empties the pending list, the add calls
 * snapshot a target before it is altered, and commit takes the after snapshots and moves the
 * changed items into the current history as one step. undo and redo first move the history's
 * undone count, then apply replays the step just crossed, inside transactionRunner when one is
 * set. The text variants do this only for a step made of a single effect item.
 */
#include "undo/UndoService.h"
#include "undo/UpdateFlags.h"

#include "system/Log.h"
#include "undo/ColorSettingUndo.h"
#include "undo/EffectUndoUpdate.h"

namespace Undo {

UndoService::UndoService() : configSaver(config, System::Config::userDocument())
{
    config.load(System::Config::userDocument());
}

UndoService::~UndoService() = default;

void UndoService::openStep()
{
    recording = true;
    pending.clear();
}

void UndoService::addItem(std::unique_ptr<UndoItem> item)
{
    pending.items.push_back(std::move(item));
}

void UndoService::addEffectUpdate(const std::shared_ptr<Effect::EffectBase>& effect)
{
    auto item = std::make_unique<Effect::EffectUndoItem>(effect);
    item->captureBefore();
    addItem(std::move(item));
}

void UndoService::addColorSetting(const Component::ColorSettingSource& component)
{
    // The record keeps the window's shared handle, not the window, so a step may outlive it.
    auto target = std::make_shared<Component::ColorSetting>(Component::ColorSetting{component.handle()});
    auto item = std::make_unique<Component::ColorSettingUndoItem>(std::move(target));
    item->captureBefore();
    addItem(std::move(item));
}

void UndoService::commit()
{
    recording = false;
    auto step = std::make_unique<UndoItemList>();
    for (auto& item : pending.items)
        if (item->commit())
            step->items.push_back(std::move(item));
    pending.clear();
    // A step without changes ends here, before the redoable steps are discarded.
    if (step->empty() || !current)
        return;
    // Undone steps sit at the front and cannot be redone after a new edit: with steps C, B, A and
    // undone at 1, C is removed and D pushed, giving D, B, A.
    while (current->undone > 0) {
        current->steps.pop_front();
        --current->undone;
    }
    current->steps.push_front(std::move(step));
    // A limit below 1 becomes 0 before the cast, since a negative int would turn into a huge
    // size_t.
    const size_t keep = undoMax < 1 ? 0 : size_t(undoMax);
    while (current->steps.size() > keep)
        current->steps.pop_back();
    modified = true;
    ++changes;
}

void UndoService::apply(bool isUndo, int mode, const char* place, System::Log::Format<int> format)
{
    // The caller has already moved undone: an undo from 0 to 1 and a redo from 1 to 0 both pick
    // index 0.
    UndoItemList* step = current->steps[current->undone - (isUndo ? 1 : 0)].get();
    System::Log::info(place, format.text, int(step->size()));
    auto body = [&](UpdateFlags& flags) {
        flags.objectChanged = true;
        flags.refreshTimeSetting = true;
        if (isUndo) {
            // Last recorded first, so when two items cover the same target the earliest before
            // value is the one left.
            for (auto it = step->items.rbegin(); it != step->items.rend(); ++it)
                (*it)->undo(flags);
        } else {
            for (auto& item : step->items)
                item->redo(flags);
        }
    };
    if (transactionRunner) {
        transactionRunner(mode, body);
    } else {
        UpdateFlags flags;
        body(flags);
    }
    // Undo and redo change the project as much as an edit does.
    ++changes;
}

void UndoService::undo()
{
    if (!canUndo())
        return;
    ++current->undone;
    apply(true, 0, "Undo::UndoService::undo", "Undo: %d");
}

void UndoService::redo()
{
    if (!canRedo())
        return;
    --current->undone;
    apply(false, 0, "Undo::UndoService::redo", "Redo: %d");
}

bool UndoService::undoText(const void* effectItem)
{
    if (!canUndo() || !isSingleEffectItemStep(*current->steps[current->undone], effectItem))
        return false;
    ++current->undone;
    apply(true, 1, "Undo::UndoService::undoText", "UndoText: %d");
    return true;
}

bool UndoService::redoText(const void* effectItem)
{
    if (!canRedo() || !isSingleEffectItemStep(*current->steps[current->undone - 1], effectItem))
        return false;
    --current->undone;
    apply(false, 1, "Undo::UndoService::redoText", "Redo: %d");
    return true;
}

bool UndoService::isSingleEffectItemStep(const UndoItemList& step, const void* effectItem)
{
    if (step.size() != 1)
        return false;
    auto* item = dynamic_cast<Effect::EffectUndoItem*>(step.items.front().get());
    if (!item)
        return false;
    return item->before.hasOnlyEffectItem(*item->target, effectItem)
        && item->after.hasOnlyEffectItem(*item->target, effectItem);
}

void UpdateFlags::openUndoStep()
{
    if (undoStepOpen)
        return;
    auto* undo = UndoService::get();
    // A drag or a typed value holds its step open across the edits it makes; what those
    // edits record besides (an input fitting its length to a typed speed) joins that step,
    // which its owner commits. A step of this edit's own would drop the snapshots taken at
    // the gesture's start, and Ctrl+Z would leave the value typed.
    if (undo && undo->isRecording())
        return;
    undoStepOpen = true;
    if (undo)
        undo->openStep();
}

} // namespace Undo
