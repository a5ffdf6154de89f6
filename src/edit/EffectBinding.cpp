/*
 * Connects the undo model's table of effect operations to the classes of the effect framework, so
 * that the model can edit effects without calling those classes itself. The entries are lambdas
 * that capture nothing; what they need comes in as arguments or from the registry, which is looked
 * up at the time of the call. Anchor values travel in two steps: a capture entry reads them from
 * an object into a PositionCapture, and a later entry writes them into an effect, given its index
 * in the chain. Item snapshots do the same for one whole item.
 */
#include "edit/EffectBinding.h"

#include <algorithm>
#include <map>

#include "edit/Object.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "effect/EffectService.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemText.h"
#include "effect/MovementBase.h"
#include "undo/EffectAccess.h"

namespace Edit {

namespace {

using Effect::EffectBase;
using Effect::EffectItemNumber;

// Values by effect position and item position, so a capture made on one object can be
// handed to the copies of its effects.
struct PositionCapture : Undo::ValueCapture {
    // Per {effect index, item index}: the value, and for time-control movements the index
    // of the stored-value segment the frame fell in (-1: the key-point section applies).
    std::map<std::pair<int32_t, int32_t>, Effect::AnchorValue> values;

    // Turns positions back into pointers to this effect's own items, since an AnchorValueMap is
    // keyed by item. effectIndex is the place the source effect had when the capture was made, and
    // the items must come in the same order as there. A value filed under {2, 0} is found when
    // effectIndex is 2 and goes to the first item; items without an entry are left out.
    Effect::AnchorValueMap forEffect(const EffectBase& effect, int32_t effectIndex) const
    {
        Effect::AnchorValueMap map;
        for (size_t i = 0; i < effect.items.size(); ++i) {
            auto it = values.find({effectIndex, int32_t(i)});
            if (it != values.end())
                map[effect.items[i]] = it->second;
        }
        return map;
    }
};

// A detached clone of one item. The snapshot entries below cast to this type without a check, so
// they may only be given snapshots that snapshotItem made.
struct ItemCopy : Undo::ItemSnapshot {
    std::unique_ptr<Effect::EffectItem> item;
};

// The visitor may change the values of an item, but it must not add or remove items, because the
// loop is running over that list.
template <class F>
void forEachNumber(EffectBase& effect, F&& visit)
{
    for (auto* item : effect.items)
        if (item->kind == Effect::kItemNumber)
            if (auto* number = dynamic_cast<EffectItemNumber*>(item))
                visit(*number);
}

// A capture of every number item that holds values, filed by its place in the chain.
template <class F>
Undo::ValueCaptureRef capturePositions(const Object& object, F&& valueOf)
{
    // The capture holds positions and values but no pointers to items, so it can still be applied
    // after the source object has changed.
    auto capture = std::make_shared<PositionCapture>();
    // Items of other kinds and number items without values get no entry at all, rather than a
    // zero. setAnchorValueFromMap relies on that gap to leave them untouched.
    for (size_t k = 0; k < object.effects.size(); ++k) {
        const auto& items = object.effects[k]->items;
        for (size_t i = 0; i < items.size(); ++i) {
            auto* n = dynamic_cast<const EffectItemNumber*>(items[i]);
            if (n && !n->values.empty())
                capture->values[{int32_t(k), int32_t(i)}] = valueOf(*n);
        }
    }
    return capture;
}

Effect::ObjectFrame frameOf(const Object& object, int32_t frame)
{
    Effect::ObjectFrame f;
    f.start = object.start;
    f.end = object.end;
    // This is a view into object.sections, not a copy, so the result must not outlive the object
    // or a change to its sections.
    f.middles = std::span<const int32_t>(object.sections.data(), object.sections.size());
    f.layer = object.layer;
    f.frame = frame;
    f.time = frame;
    return f;
}

// Throws when there is no service yet, so the lambdas below can use the reference without a check
// of their own.
Effect::EffectService& registry()
{
    auto* service = Effect::EffectService::get();
    if (!service)
        throw std::runtime_error("not found effect.");
    return *service;
}

// The table passes definitions around as pointers to const, while calls such as getDefaultInstance
// go through a mutable reference. The cast is kept in this one place.
Effect::EffectDefine& define(Undo::EffectAccess::Define d) { return const_cast<Effect::EffectDefine&>(*d); }

void bindRegistry(Undo::EffectAccess& a)
{
    a.findEffect = [](std::u16string_view name) -> Undo::EffectAccess::Define { return &registry().findEffect(name); };
    a.findEffectByLegacyName = [](std::u16string_view name) -> Undo::EffectAccess::Define {
        return &registry().findEffectByLegacyName(name);
    };
    a.defineType = [](Undo::EffectAccess::Define d) { return int(d->getType()); };
    a.defineMedia = [](Undo::EffectAccess::Define d) { return int(define(d).getMedia()); };
    a.defineName = [](Undo::EffectAccess::Define d) { return define(d).getDefaultInstance()->name; };
    a.isDefineOf = [](Undo::EffectAccess::Define d, const EffectBase& e) { return d->isDefineOf(e); };
    // A new effect starts as a clone of the definition's default instance, so it begins with the
    // default values. shareResource is a separate step that has to follow the clone.
    a.newInstance = [](Undo::EffectAccess::Define d) {
        const auto& prototype = define(d).getDefaultInstance();
        auto instance = prototype->clone();
        instance->shareResource(*prototype);
        return instance;
    };
    a.defaultInstance = [](Undo::EffectAccess::Define d) { return define(d).getDefaultInstance(); };
    a.getOutputEffect = [](Undo::EffectAccess::Define d) -> Undo::EffectAccess::Define {
        return &registry().getOutputEffect(define(d));
    };
    // A null name becomes an empty string, because a std::u16string must not be built from a null
    // pointer.
    a.getInputEffectName = [](std::u16string_view path) -> std::u16string {
        const char16_t* name = registry().getInputEffectName(std::u16string(path));
        return name ? name : u"";
    };
}

} // namespace

void bindEffectFramework()
{
    auto& a = Undo::effectAccess();
    bindRegistry(a);
    a.type = [](const EffectBase& e) { return int(e.type); };
    a.media = [](const EffectBase& e) { return int(e.media); };
    a.objectKind = [](const EffectBase& e) { return int(e.objectKind); };
    a.name = [](const EffectBase& e) { return e.name; };
    a.getFlags = [](const EffectBase& e) { return Undo::EffectFlags{e.disabled, e.hidden, e.locked}; };
    a.setFlags = [](EffectBase& e, const Undo::EffectFlags& f) {
        e.disabled = f.disabled;
        e.hidden = f.hidden;
        e.locked = f.locked;
    };
    a.writeIniSection = [](const EffectBase& e, System::IniFile::Save& w) { e.writeIniSection(w); };
    a.loadIniSectionParameter = [](EffectBase& e, const System::IniFile::SectionRef& s) { e.loadIniSectionParameter(s); };
    a.loadPloSectionParameter = [](EffectBase& e, const System::IniFile::SectionRef& s) { e.loadPloSectionParameter(s); };
    a.setItemData = [](EffectBase& to, const EffectBase& from) { to.setItemData(from); };
    a.getObjectInputEffect = [](const EffectBase& e) { return e.getObjectInputEffect(); };
    a.displayName = [](const EffectBase& e) { return e.getDisplayName(); };
    // An exception from getLayerRange is reported as false and leaves value as it was, so a caller
    // can ask without knowing whether the effect has a range.
    a.getLayerRange = [](const EffectBase& e, int32_t& value) {
        try {
            value = const_cast<EffectBase&>(e).getLayerRange().value;
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    // Unlike the getter, this lets an exception from getLayerRange through to the caller.
    a.setLayerRange = [](EffectBase& e, int32_t value) { e.getLayerRange().value = value; };

    a.resizeNumberItems = [](EffectBase& e, int32_t count) {
        forEachNumber(e, [count](EffectItemNumber& n) { n.resizeValues(count); });
    };
    // No capture hands the items a null map, while a capture without values for this effect hands
    // them an empty one. The number items are called in both cases, including those that have no
    // captured value.
    a.setInsertedAnchorValue = [](EffectBase& e, int32_t effectIndex, int32_t section, const Undo::ValueCapture* c) {
        Effect::AnchorValueMap map;
        if (auto* capture = dynamic_cast<const PositionCapture*>(c))
            map = capture->forEffect(e, effectIndex);
        forEachNumber(e, [&](EffectItemNumber& n) { n.setInsertedAnchorValue(section, c ? &map : nullptr); });
    };
    // Only lists that follow the key points lose a value. Items whose movement has a valueCount of
    // zero or more, or that carry kWholeObject, keep theirs.
    a.removeAnchorValue = [](EffectBase& e, int32_t keyPoint) {
        forEachNumber(e, [keyPoint](EffectItemNumber& n) {
            if (n.movement->valueCount >= 0 || (n.flags & EffectItemNumber::kWholeObject))
                return;
            n.values.erase(n.values.begin() + n.clampValueIndex(keyPoint));
        });
    };
    // A capture of another type changes nothing, and so does an item that was not captured.
    a.setAnchorValueFromMap = [](EffectBase& e, int32_t effectIndex, int32_t keyPoint, const Undo::ValueCapture& c) {
        auto* capture = dynamic_cast<const PositionCapture*>(&c);
        if (!capture)
            return;
        const auto map = capture->forEffect(e, effectIndex);
        forEachNumber(e, [&](EffectItemNumber& n) {
            if (map.count(&n))
                n.setAnchorValueFromMap(keyPoint, &map);
        });
    };
    // Starts from the evaluated value at the frame with index -1, which is final for ordinary
    // movements. Time-control movements then replace either the value or the index, depending on
    // linear.
    a.captureAtFrame = [](const Object& object, int32_t frame, bool linear) -> Undo::ValueCaptureRef {
        const auto f = frameOf(object, frame);
        return capturePositions(object, [&](const EffectItemNumber& n) {
            Effect::AnchorValue captured{n.getValueAtFrame(f, frame), -1};
            if (n.movement->timeControl) {
                const auto t = f.sectionTime(frame);
                // The index stays -1 in the linear case. The lower bound of 1 on the length keeps
                // an empty section from dividing by zero.
                if (linear) {
                    // A straight line between the two stored values of the section.
                    captured.value = t.elapsed / std::max(1, t.length) * (n.value(t.index + 1) - n.value(t.index))
                        + n.value(t.index);
                } else {
                    // The curve walks its own segments: the new key point's value goes
                    // after the segment the frame lies in, not after its section.
                    captured.index = n.movement->getCurrentSection(n, t);
                }
            }
            return captured;
        });
    };
    // Picks a stored value instead of evaluating one. With s = 2, a full list has s + 2 = 4
    // values, so boundary 2 reads index 2 and boundary 3 reads the last, index 3. A list of two
    // values gives index 0 for boundary 2 and index 1 for boundary 3. Boundary 0 and lists shorter
    // than two read index 0.
    a.captureAtSection = [](const Object& object, int32_t boundary, const Object*) -> Undo::ValueCaptureRef {
        const int32_t s = object.sectionCount();
        return capturePositions(object, [&](const EffectItemNumber& n) {
            const int32_t count = int32_t(n.values.size());
            int32_t index = 0;
            if (count >= 2 && boundary > 0)
                index = boundary >= s + 1 ? count - 1 : count == s + 2 ? boundary : 0;
            return Effect::AnchorValue{n.value(index), -1};
        });
    };

    a.itemCount = [](const EffectBase& e) { return int32_t(e.items.size()); };
    a.itemId = [](const EffectBase& e, int32_t i) -> const void* { return e.items[size_t(i)]; };
    a.snapshotItem = [](const EffectBase& e, int32_t i) -> Undo::ItemSnapshotRef {
        auto copy = std::make_unique<ItemCopy>();
        copy->item = e.items[size_t(i)]->clone();
        return copy;
    };
    a.snapshotEquals = [](const Undo::ItemSnapshot& x, const Undo::ItemSnapshot& y) {
        return static_cast<const ItemCopy&>(x).item->equals(*static_cast<const ItemCopy&>(y).item);
    };
    // Copies into the existing item instead of replacing it, so the pointers that itemId gave out
    // stay valid.
    a.restoreItem = [](EffectBase& e, int32_t i, const Undo::ItemSnapshot& s) {
        e.items[size_t(i)]->copyFrom(*static_cast<const ItemCopy&>(s).item);
    };
    // Shrinks both snapshots in place, and only when both hold text items; other pairs stay
    // complete.
    a.reduceToDifference = [](Undo::ItemSnapshot& x, Undo::ItemSnapshot& y) {
        auto* before = dynamic_cast<Effect::EffectItemText*>(static_cast<ItemCopy&>(x).item.get());
        auto* after = dynamic_cast<Effect::EffectItemText*>(static_cast<ItemCopy&>(y).item.get());
        if (before && after)
            Effect::EffectItemText::reduceToDifference(*before, *after);
    };
    // Each path is paired with its item index, which is the index setFilePath expects. Items that
    // return null for the path are left out.
    a.getFilePaths = [](const EffectBase& e) {
        std::vector<std::pair<int32_t, std::u16string>> out;
        for (size_t i = 0; i < e.items.size(); ++i)
            if (const auto* path = e.items[i]->getFilePath())
                out.emplace_back(int32_t(i), *path);
        return out;
    };
    a.sendRequest = [](EffectBase& e, int32_t code, Object* object, intptr_t argument) {
        Effect::EffectRequest request;
        request.code = code;
        request.object = object;
        // The effect must already be owned by a shared pointer, or shared_from_this throws.
        request.effect = e.shared_from_this();
        request.argument = argument;
        return e.onRequest(request);
    };
    a.getSeparateAudioInfo = [](const EffectBase& e, int32_t which) { return e.getSeparateAudioInfo(which); };
    a.setFilePath = [](EffectBase& e, int32_t i, const std::u16string& path) { e.items[size_t(i)]->setFilePath(path); };
}

} // namespace Edit
