/*
 * Defines small value types that plug into UndoItemTemplate without a common base class. Each
 * offers the same four operations by name: capture reads the target, restore writes it back,
 * equality tells whether two snapshots differ, and reduce may strip a before and after pair of
 * what need not be stored. One edit is a pair of the same type, and restoring either side goes
 * back or forward. A new kind must supply all four, even if reduce is empty.
 */
#pragma once
// Undo snapshots of objects and layers: what each kind records, how two snapshots
// compare, and how one is written back (raising the transaction's refresh flags).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit/Layer.h"
#include "edit/Object.h"
#include "undo/UndoItem.h"

namespace Edit {

// Records a move or resize. The sections travel along because they can shift with the object.
struct ObjectUndoUpdate {
    int32_t layer = -1;
    int32_t start = 0;
    int32_t end = 0;
    // Empty when the object had no sections or reduce found nothing worth keeping; restore then
    // does not touch them.
    std::optional<std::vector<int32_t>> sections;
    void capture(const Object& object);
    void restore(Object& object, Undo::UpdateFlags& flags) const;
    bool operator==(const ObjectUndoUpdate& other) const;
    static void reduce(ObjectUndoUpdate& before, ObjectUndoUpdate& after);
};

// Placement alone tells existence: a real layer means placed, -1 means taken out. The object
// itself is kept, not rebuilt.
struct ObjectUndoCreateDelete {
    int32_t layer = -1;
    void capture(const Object& object) { layer = object.layer; }
    void restore(Object& object, Undo::UpdateFlags& flags) const;
    bool operator==(const ObjectUndoCreateDelete&) const = default;
    static void reduce(ObjectUndoCreateDelete&, ObjectUndoCreateDelete&) {}
};

// Holds the full list, so unlike ObjectUndoUpdate it also covers sections being added or removed.
struct ObjectUndoSection {
    std::vector<int32_t> sections;
    void capture(const Object& object) { sections = object.sections; }
    void restore(Object& object, Undo::UpdateFlags& flags) const;
    bool operator==(const ObjectUndoSection&) const = default;
    static void reduce(ObjectUndoSection&, ObjectUndoSection&) {}
};

struct ObjectUndoGroup {
    // Shares ownership, so a group outlives its last member for as long as the snapshot does. Null
    // records an object in no group.
    std::shared_ptr<Group> group;
    void capture(const Object& object) { group = object.group; }
    void restore(Object& object, Undo::UpdateFlags& flags) const;
    bool operator==(const ObjectUndoGroup&) const = default;
    static void reduce(ObjectUndoGroup&, ObjectUndoGroup&) {}
};

struct ObjectUndoEffect {
    // Equality compares the references, so an edit inside an effect does not show up as a
    // difference here.
    std::vector<Undo::EffectRef> effects;
    void capture(const Object& object) { effects = object.effects; }
    void restore(Object& object, Undo::UpdateFlags& flags) const;
    bool operator==(const ObjectUndoEffect&) const = default;
    static void reduce(ObjectUndoEffect&, ObjectUndoEffect&) {}
};

struct ObjectUndoFlag {
    bool clipping = false;
    bool camera = true;
    void capture(const Object& object)
    {
        clipping = object.clipping;
        camera = object.camera;
    }
    void restore(Object& object, Undo::UpdateFlags& flags) const;
    bool operator==(const ObjectUndoFlag&) const = default;
    static void reduce(ObjectUndoFlag&, ObjectUndoFlag&) {}
};

struct ObjectUndoLayerRange {
    int32_t value = 0;
    void capture(const Object& object);
    void restore(Object& object, Undo::UpdateFlags& flags) const;
    bool operator==(const ObjectUndoLayerRange&) const = default;
    static void reduce(ObjectUndoLayerRange&, ObjectUndoLayerRange&) {}
};

struct LayerUndoUpdate {
    int32_t x = 0;
    int32_t y = 0;
    float volume = 100.0f;
    float balance = 0.0f;
    bool hide = false;
    bool lock = false;
    std::u16string name;
    void capture(const Layer& layer);
    void restore(Layer& layer, Undo::UpdateFlags& flags) const;
    bool operator==(const LayerUndoUpdate&) const = default;
    static void reduce(LayerUndoUpdate&, LayerUndoUpdate&) {}
};

// Stores only the position; the layer's other values are LayerUndoUpdate's part.
struct LayerUndoMove {
    int32_t index = 0;
    void capture(const Layer& layer) { index = layer.index; }
    void restore(Layer& layer, Undo::UpdateFlags& flags) const;
    bool operator==(const LayerUndoMove&) const = default;
    static void reduce(LayerUndoMove&, LayerUndoMove&) {}
};

// A layer that left the scene has index -1.
struct LayerUndoCreateDelete {
    int32_t index = -1;
    void capture(const Layer& layer) { index = layer.index; }
    void restore(Layer& layer, Undo::UpdateFlags& flags) const;
    bool operator==(const LayerUndoCreateDelete&) const = default;
    static void reduce(LayerUndoCreateDelete&, LayerUndoCreateDelete&) {}
};

// Fixes the target type, leaving just the snapshot kind to choose.
template <class Data>
using ObjectUndoItem = Undo::UndoItemTemplate<Object, Data>;
template <class Data>
using LayerUndoItem = Undo::UndoItemTemplate<Layer, Data>;

} // namespace Edit
