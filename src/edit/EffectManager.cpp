/*
 * Builds and edits an object's list of effects while keeping its order legal. The first effect
 * decides what the object is: its kind limits which outputs and filters may join, and
 * getObjectType starts from its type. Effects are examined and created only through the
 * effectAccess table, so that table has to be filled first. The setters throw when they refuse a
 * change, while the remove, swap and move operations just return. A reference that a setter
 * returns points into the object's own vector and holds only until the chain changes again.
 */
#include "edit/EffectManager.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "system/Exception.h"

namespace Edit::EffectManager {

using Undo::effectAccess;
using Undo::EffectRef;

namespace {

constexpr std::array<std::u16string_view, 4> kLayerRangeNames{
    u"グループ制御", u"カメラ制御", u"グループ制御(音声)", u"時間制御(オブジェクト)"};

// It never returns, which lets the switches below end in a call to it without a return value.
[[noreturn]] void fail(const char* place, const char* message)
{
    throw System::Exception::make(place, message);
}

EffectRef newInstance(Define define) { return effectAccess().newInstance(define); }

int typeOf(const EffectRef& effect) { return effectAccess().type(*effect); }
int mediaOf(const EffectRef& effect) { return effectAccess().media(*effect); }
int kindOf(const EffectRef& effect) { return effectAccess().objectKind(*effect); }

bool isFilter(const EffectRef& effect) { return typeOf(effect) == Undo::kFilter; }

// Gives the size of the chain when the effect is not in it, so callers must compare before they
// index.
size_t positionOf(const Object& object, const Effect::EffectBase* effect)
{
    auto it = std::find_if(object.effects.begin(), object.effects.end(),
        [&](const EffectRef& e) { return e.get() == effect; });
    return size_t(it - object.effects.begin());
}

} // namespace

// The order of the arguments matters: an x of 0 fits every m, but an m of 0 accepts only 0. 1 and
// 2 refuse each other, and both go with 3 in either order. 4 accepts only 4 and 0, and 3 refuses
// 4.
bool isCompatible(int32_t m, int32_t x)
{
    return x == m || x == 0 || ((m == 1 || m == 2) && x == 3) || (m == 3 && x != 4);
}

bool isLayerRangeName(const char16_t* registryName)
{
    // This has to come before the view is built, since a string view must not be made from a null
    // pointer.
    if (!registryName)
        return false;
    const std::u16string_view name(registryName);
    return std::find(kLayerRangeNames.begin(), kLayerRangeNames.end(), name) != kLayerRangeNames.end();
}

EffectRef& setEffectByDefine(Object& object, Define define)
{
    switch (effectAccess().defineType(define)) {
    case Undo::kInput: return setInputEffect(object, define);
    case Undo::kOutput: return setOutputEffect(object, define);
    case Undo::kFilter: return setFilterEffect(object, define);
    case Undo::kControl: return setControlEffect(object, define);
    default: fail("Edit::EffectManager::setEffectByDefine", "invalid effect type.");
    }
}

EffectRef& setInputEffect(Object& object, Define define)
{
    auto& access = effectAccess();
    auto& chain = object.effects;
    // An empty chain gets its output in the same call, so the object starts as a complete pair.
    if (chain.empty()) {
        chain.push_back(newInstance(define));
        setOutputEffect(object, access.getOutputEffect(define));
        return chain.front();
    }
    if (typeOf(chain.front()) != Undo::kInput)
        fail("Edit::EffectManager::setInputEffect", "different effect type.");
    // Setting the same definition again keeps the existing effect, and with it the values the user
    // has set.
    if (access.isDefineOf(define, *chain.front()))
        return chain.front();
    const int k = kindOf(chain.front());
    for (size_t i = 1; i < chain.size(); ++i)
        if (!isCompatible(k, mediaOf(chain[i])))
            fail("Edit::EffectManager::setInputEffect", "different filter effect type.");
    chain.front() = newInstance(define);
    return chain.front();
}

EffectRef& setOutputEffect(Object& object, Define define)
{
    auto& access = effectAccess();
    auto& chain = object.effects;
    // On an empty chain the input is found from the output. Only a video output can name one,
    // through its default instance; any other is refused before the chain is touched.
    if (chain.empty()) {
        Define input = access.defineMedia(define) == Undo::kVideo
            ? access.getObjectInputEffect(*access.defaultInstance(define)) : nullptr;
        if (!input)
            fail("Edit::EffectManager::setOutputEffect", "not exist input effect.");
        chain.push_back(newInstance(input));
    }
    if (typeOf(chain.front()) != Undo::kInput || !isCompatible(kindOf(chain.front()), access.defineMedia(define)))
        fail("Edit::EffectManager::setOutputEffect", "different effect type.");
    // Whatever stands second is taken to be the output and is replaced, so a chain with a filter
    // in that place must not be passed in.
    if (chain.size() == 1)
        chain.push_back(newInstance(define));
    else if (!access.isDefineOf(define, *chain[1]))
        chain[1] = newInstance(define);
    return chain[1];
}

EffectRef& setFilterEffect(Object& object, Define define)
{
    auto& chain = object.effects;
    if (!chain.empty() && !isCompatible(kindOf(chain.front()), effectAccess().defineMedia(define)))
        fail("Edit::EffectManager::setFilterEffect", "different effect type.");
    // The limit counts the whole chain, so an object with an input and an output has room for 98
    // filters.
    if (chain.size() >= kMaxEffects)
        fail("Edit::EffectManager::setFilterEffect", "too many effects.");
    chain.push_back(newInstance(define));
    return chain.back();
}

EffectRef& setControlEffect(Object& object, Define define)
{
    auto& chain = object.effects;
    // A chain that already has effects can only be replaced when it starts with a scene change
    // control.
    if (!chain.empty()) {
        if (typeOf(chain.front()) != Undo::kControl || kindOf(chain.front()) != Undo::kSceneChange)
            fail("Edit::EffectManager::setControlEffect", "can not change control effect.");
    }
    // The instance is made before the chain is cleared, so a failure here leaves the old effect in
    // place.
    auto instance = newInstance(define);
    chain.clear();
    object.hasLayerRange = isLayerRangeName(effectAccess().defineName(define));
    chain.push_back(std::move(instance));
    return chain.back();
}

void refreshOutputEffect(Object& object)
{
    auto& chain = object.effects;
    if (chain.empty())
        return;
    const int k = kindOf(chain.front());
    // Without an output in second place, the first effect's own kind stands in for it, and both
    // tests below ask the same thing.
    const int o = chain.size() >= 2 && typeOf(chain[1]) == Undo::kOutput ? mediaOf(chain[1]) : k;
    // An effect stays only if it accepts both the first effect's kind and the output's media. With
    // k = 1 and an output of media 2, the output itself goes and so does a filter of media 1,
    // while a filter of media 3 stays.
    std::erase_if(chain, [&, first = chain.front().get()](const EffectRef& e) {
        if (e.get() == first)
            return false;
        const int m = mediaOf(e);
        return !isCompatible(m, k) || !isCompatible(m, o);
    });
    if (typeOf(chain.front()) == Undo::kInput && (chain.size() < 2 || typeOf(chain[1]) != Undo::kOutput)) {
        auto& access = effectAccess();
        Define input = access.findEffect(access.name(*chain.front()));
        Define output = access.getOutputEffect(input);
        // The output goes second: filters that survived keep their places after it.
        std::vector<EffectRef> filters(chain.begin() + 1, chain.end());
        // The chain is cut to the input alone because setOutputEffect would otherwise overwrite
        // the filter in second place.
        chain.resize(1);
        setOutputEffect(object, output);
        chain.insert(chain.end(), filters.begin(), filters.end());
    }
}

void removeEffect(Object& object, const Effect::EffectBase* effect)
{
    auto& chain = object.effects;
    const size_t i = positionOf(object, effect);
    if (i >= chain.size())
        return;
    // The first effect may go only when it is a filter with another filter behind it, so a chain
    // never becomes empty or loses its input here.
    if (i == 0 && !(isFilter(chain[0]) && chain.size() > 1 && isFilter(chain[1])))
        return;
    chain.erase(chain.begin() + std::ptrdiff_t(i));
}

void swapWithPrevFilter(Object& object, const Effect::EffectBase* effect)
{
    auto& chain = object.effects;
    const size_t i = positionOf(object, effect);
    if (i >= chain.size() || i == 0 || !isFilter(chain[i]) || !isFilter(chain[i - 1]))
        return;
    std::swap(chain[i], chain[i - 1]);
}

void swapWithNextFilter(Object& object, const Effect::EffectBase* effect)
{
    auto& chain = object.effects;
    const size_t i = positionOf(object, effect);
    // This one test covers both the last effect and one that was not found, whose position is the
    // chain's size.
    if (i + 1 >= chain.size() || !isFilter(chain[i]) || !isFilter(chain[i + 1]))
        return;
    std::swap(chain[i], chain[i + 1]);
}

// Moves a filter that was just appended, and does nothing if the effect is not the last one. From
// input, output, A, B, new with anchor A, one swap gives input, output, A, new, B. If the anchor
// is not met, the filter ends up ahead of the other filters. The rest keep their order.
void moveFilterAfter(Object& object, const Effect::EffectBase* effect, const Effect::EffectBase* anchor)
{
    auto& chain = object.effects;
    if (chain.empty() || chain.back().get() != effect || !isFilter(chain.back()))
        return;
    size_t i = chain.size() - 1;
    while (i > 0 && chain[i - 1].get() != anchor && isFilter(chain[i - 1])) {
        std::swap(chain[i], chain[i - 1]);
        --i;
    }
}

void setSectionCount(Effect::EffectBase& effect, int32_t sectionCount)
{
    // The items are asked for one value more than the count, so a count of 3 asks for 4.
    effectAccess().resizeNumberItems(effect, sectionCount + 1);
}

int32_t getObjectType(const Object& object)
{
    const auto& chain = object.effects;
    if (chain.empty())
        fail("Edit::EffectManager::getObjectType", "not exist effect.");
    switch (typeOf(chain.front())) {
    case Undo::kInput: {
        // An input object must have its output by now, because the output's media decides between
        // 1, 2 and 3.
        const int m = mediaOf(chain[1]);
        return m == Undo::kVideo ? 1 : m == Undo::kAudio ? 2 : 3;
    }
    case Undo::kFilter: {
        const int m = mediaOf(chain.front());
        return m == Undo::kVideo ? 4 : m == Undo::kAudio ? 5 : 6;
    }
    case Undo::kControl: return 7;
    default: fail("Edit::EffectManager::getObjectType", "illegal top effect.");
    }
}

// Makes fresh instances by name and then copies item data and flags, which are two separate steps.
// The target is assigned only after all copies exist, so an exception on the way leaves it
// unchanged.
void copyEffectsTo(const Object& from, Object& to)
{
    auto& access = effectAccess();
    std::vector<EffectRef> copies;
    copies.reserve(from.effects.size());
    for (const auto& effect : from.effects) {
        auto copy = newInstance(access.findEffect(access.name(*effect)));
        access.setItemData(*copy, *effect);
        access.setFlags(*copy, access.getFlags(*effect));
        copies.push_back(std::move(copy));
    }
    to.effects = std::move(copies);
    to.hasLayerRange = from.hasLayerRange;
}

} // namespace Edit::EffectManager
