#pragma once
// Undo of the colour setting window's own state: the colour it edits is kept as two groups
// of four numbers (the colour and its alternative form), and an undo step can write them
// back. The window itself implements ColorSettingSource.
#include <array>
#include <memory>

#include "undo/UndoItem.h"

namespace Component {

using ColorNumbers = std::array<std::array<double, 4>, 2>;

class ColorSettingSource {
public:
    virtual ColorNumbers getColorNumbers() const = 0;
    virtual void setColorNumbers(const ColorNumbers& numbers) = 0;
    // What undo records keep: it points at the window while the window exists.
    const std::shared_ptr<ColorSettingSource*>& handle() const { return self; }

protected:
    ColorSettingSource() : self(std::make_shared<ColorSettingSource*>(this)) {}
    ~ColorSettingSource() { *self = nullptr; }
    ColorSettingSource(const ColorSettingSource&) = delete;
    ColorSettingSource& operator=(const ColorSettingSource&) = delete;

private:
    std::shared_ptr<ColorSettingSource*> self;
};

// The small record an undo item holds: it refers to the window without owning it, so a
// step kept after the window went away restores nothing.
struct ColorSetting {
    std::shared_ptr<ColorSettingSource*> handle;
    ColorSettingSource* component() const { return handle ? *handle : nullptr; }
};

struct ColorSettingUndoUpdate {
    ColorNumbers numbers{};
    bool held = false;

    void capture(const ColorSetting& target)
    {
        auto* component = target.component();
        held = component != nullptr;
        if (held)
            numbers = component->getColorNumbers();
    }
    void restore(ColorSetting& target, Undo::UpdateFlags& section) const
    {
        auto* component = target.component();
        if (!held || !component)
            return;
        component->setColorNumbers(numbers);
        section.refreshSettingState = true;
        section.refreshColorSetting = true;
    }
    bool operator==(const ColorSettingUndoUpdate& other) const { return numbers == other.numbers; }
    static void reduce(ColorSettingUndoUpdate&, ColorSettingUndoUpdate&) {}
};

using ColorSettingUndoItem = Undo::UndoItemTemplate<ColorSetting, ColorSettingUndoUpdate>;

} // namespace Component
