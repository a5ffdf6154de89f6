/*
 * Copies one effect's item values and flags through the effectAccess() table and writes them back
 * on undo or redo. Items are matched by index, so the methods that pair two sets first check that
 * their counts agree. At commit operator== compares the full snapshots, then reduce frees the
 * equal pairs, and from then on restore skips the null entries.
 */
#include "undo/EffectUndoUpdate.h"

#include "system/Exception.h"

namespace Effect {

namespace {
void checkCount(size_t a, size_t b, const char* place)
{
    if (a != b)
        throw System::Exception::make(place, "different number of items.");
}
} // namespace

void EffectUndoUpdate::capture(const EffectBase& effect)
{
    auto& access = Undo::effectAccess();
    const int32_t count = access.itemCount(effect);
    items.clear();
    items.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        items.push_back(access.snapshotItem(effect, i));
    const auto flags = access.getFlags(effect);
    disabled = flags.disabled;
    locked = flags.locked;
}

void EffectUndoUpdate::restore(EffectBase& effect, Undo::UpdateFlags& flags) const
{
    auto& access = Undo::effectAccess();
    checkCount(items.size(), size_t(access.itemCount(effect)), "Effect::EffectUndoUpdate::restore");
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i])
            access.restoreItem(effect, int32_t(i), *items[i]);
    // Starts from the present flags so that hidden, which capture does not keep, stays as it is.
    auto state = access.getFlags(effect);
    state.disabled = disabled;
    state.locked = locked;
    access.setFlags(effect, state);
    flags.refreshAllSettings();
}

bool EffectUndoUpdate::operator==(const EffectUndoUpdate& other) const
{
    checkCount(items.size(), other.items.size(), "Effect::EffectUndoUpdate::commit");
    if (disabled != other.disabled || locked != other.locked)
        return false;
    auto& access = Undo::effectAccess();
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i] || !other.items[i])
            continue;
        if (!access.snapshotEquals(*items[i], *other.items[i]))
            return false;
    }
    return true;
}

void EffectUndoUpdate::reduce(EffectUndoUpdate& before, EffectUndoUpdate& after)
{
    checkCount(before.items.size(), after.items.size(), "Effect::EffectUndoUpdate::commit");
    auto& access = Undo::effectAccess();
    for (size_t i = 0; i < before.items.size(); ++i) {
        auto& a = before.items[i];
        auto& b = after.items[i];
        if (!a || !b)
            continue;
        // With values 5, 7 before and 5, 9 after, index 0 becomes null on both sides and index 1
        // stays on both, so a pair is held or freed together.
        if (access.snapshotEquals(*a, *b)) {
            a.reset();
            b.reset();
        } else if (access.reduceToDifference) {
            access.reduceToDifference(*a, *b);
        }
    }
}

bool EffectUndoUpdate::hasOnlyEffectItem(const EffectBase& effect, const void* item) const
{
    auto& access = Undo::effectAccess();
    checkCount(items.size(), size_t(access.itemCount(effect)), "Effect::EffectUndoUpdate::hasOnlyEffectItem");
    // Stays false when only a flag changed: reduce has then freed every item, and such a step must
    // not pass for a change of this item.
    bool any = false;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i])
            continue;
        if (access.itemId(effect, int32_t(i)) != item)
            return false;
        any = true;
    }
    return any;
}

} // namespace Effect
