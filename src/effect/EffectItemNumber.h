#pragma once
// A parameter that can change over time. Values are stored as 32-bit integers in units of
// the item's step, one per key point (or one or two, as the movement asks); the movement
// computes the value at any frame from them.
#include <unordered_map>

#include "effect/EffectItem.h"
#include "effect/SectionTime.h"

namespace Effect {

class EffectItemNumberGroup;
class MovementBase;
class MovementDefine;

// What a preview handle addresses: a section boundary (0 to 99999999), the whole item
// (kWholeItem) or the clipping view, and how many sections the object has.
struct AnchorTarget {
    static constexpr int32_t kWholeItem = 100000000;
    static constexpr int32_t kClippingView = 200000000;
    int32_t code = 0;
    int32_t sections = 1;
};

// Values kept aside by the section commands: real value and the index it sat at (or -1).
struct AnchorValue {
    double value = 0;
    int32_t index = -1;
};
using AnchorValueMap = std::unordered_map<const EffectItem*, AnchorValue>;

class EffectItemNumber : public EffectItem {
public:
    enum Flags : uint32_t { kAccelerate = 1, kDecelerate = 2, kWholeObject = 4 };

    // default, minimum and maximum in real units; step 1, 0.1, 0.01 ... (any positive step
    // works: the denominator is round(1 / step), at least 1).
    EffectItemNumber(ItemList* owner, std::u16string name, double defaultValue, double minimum, double maximum,
        double step, uint8_t kind = kItemNumber);

    std::vector<int32_t> values;
    int32_t defaultValue;
    int32_t minimum;
    int32_t maximum;
    int32_t denominator;
    const MovementBase* movement;
    std::vector<double> easing;
    std::vector<double> settings;
    // flags, shown and enabled share eight bytes: projects hold hundreds of thousands of these.
    uint32_t flags = 0;
    bool shown = true;
    // A row that means nothing in the effect's present state shows greyed and takes no input.
    bool enabled = true;
    EffectItemNumberGroup* group = nullptr;
    const char16_t* zeroText = nullptr;
    // What the item's movement menu offers beyond the listed movements: called with the
    // listed ones, it may add more (a media input's playback position adds "再生範囲",
    // which no other item offers). Null: the listed movements alone.
    using MovementListCallback = void (*)(std::vector<MovementDefine*>& list);
    MovementListCallback movementList = nullptr;

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    void fromString(std::string_view text) override;
    void fromPloString(std::string_view text, std::u16string_view key, std::u16string_view effectName,
        bool converted) override;

    // Value queries (render threads; nothing is written).
    double getCurrentValue(const ObjectFrame& frame) const;
    double getValueAtFrame(const ObjectFrame& frame, int32_t at) const;
    double getValueAtTime(const ObjectFrame& frame, double at) const;
    double getSectionPosition(const ObjectFrame& frame, double at) const;
    SectionTime timeAt(const ObjectFrame& frame, double at) const;
    double applyMovementParams(double t) const;
    uint32_t getRandomSeed() const;
    // The movement's settings for this item; the movement's defaults while the item's
    // own do not match them in size (they are filled when the movement is set or read).
    const std::vector<double>& getMovementSettings() const;
    // Stored value i in real units, i clamped to the list; an empty list throws.
    double value(int32_t i) const { return static_cast<double>(values[clampValueIndex(i)]) / denominator; }
    int32_t clampValueIndex(int32_t i) const;
    // The group member that many places further round, or this item (see findGroupItem).
    const EffectItemNumber& partner(int offset) const;

    // Edits (main thread, inside edit transactions).
    void setValue(int32_t index, double x);
    bool addValue(int32_t index, double delta);
    void setValue(const AnchorTarget& anchor, double x);
    bool addValue(const AnchorTarget& anchor, double delta);
    bool isAnchorEditable(const ObjectFrame& frame) const;
    void setMovement(const MovementBase& movement);
    void resizeValues(int32_t keyPoints);
    // After the user chose a movement: flags, easing and settings from its defaults.
    void syncMovementFlags(int32_t middleCount);
    EffectItemNumber* findGroupItem(int offset);
    void setInsertedAnchorValue(int32_t boundary, const AnchorValueMap* map);
    void setAnchorValueFromMap(int32_t boundary, const AnchorValueMap* map);

    // Real value to step units: rounded half away from zero, clamped to 32 bits.
    int32_t toUnits(double x) const;
    // Step units as text: the fixed decimals of a power-of-ten denominator, else the
    // shortest decimals that read back to the same units.
    std::string formatUnits(int32_t units) const;

protected:
    // What a clone takes over besides the values: group, visibility, state, texts and notify.
    void cloneInto(EffectItemNumber& copy) const;

private:
    int32_t clampUnits(int64_t units) const;
    void fillSettings();
    // One value without movement (the text form without commas).
    void setPlainValue(double value);
    template <class Edit>
    bool editByAnchor(const AnchorTarget& anchor, Edit edit);
};

} // namespace Effect
