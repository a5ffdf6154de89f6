#pragma once
// The snapshot of one effect for undo: a copy of every item's value and the disabled and
// locked flags. At commit equal item pairs are freed and text pairs cut to their
// differing middle, so a step keeps only what changed.
#include <vector>

#include "undo/EffectAccess.h"
#include "undo/UndoItem.h"

namespace Effect {

struct EffectUndoUpdate {
    std::vector<Undo::ItemSnapshotRef> items; // null: freed at commit
    bool disabled = false;
    bool locked = false;

    void capture(const EffectBase& effect);
    void restore(EffectBase& effect, Undo::UpdateFlags& flags) const;
    bool operator==(const EffectUndoUpdate& other) const;
    static void reduce(EffectUndoUpdate& before, EffectUndoUpdate& after);
    // Every snapshot still held stands at a position where the effect holds the item.
    bool hasOnlyEffectItem(const EffectBase& effect, const void* item) const;
};

using EffectUndoItem = Undo::UndoItemTemplate<EffectBase, EffectUndoUpdate>;

} // namespace Effect
