#pragma once
// A row of an effect block: a control bound to one item of the block's effect (or of its
// companion). The base holds the row geometry (label width, margins, the share of the row's
// width), the row background and hover look, and the hooks through which the block and the
// settings window reach the row. The template above it holds the item with its own type and
// writes new values the same way for every kind: one transaction, one undo step, and the
// same value copied into the same item of the other selected objects.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "control/DisplayControls.h"
#include "edit/Object.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "window/WindowControl.h"

namespace Component {

class EffectSetting;
class SettingComponent;

class EffectItemBaseControl : public Window::WindowControlRenderTarget {
public:
    EffectItemBaseControl(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>* effect, int32_t height);
    ~EffectItemBaseControl() override;

    void onLButtonDown(int32_t x, int32_t y) override;
    void onMouseEnter() override;
    void onMouseLeave() override;
    void onMouseHover() override;
    void draw() override;
    void updateLayout() override;
    void resize() override;

    virtual void layout();
    virtual Effect::EffectItem* getItem() const = 0;
    virtual void updateFile(const std::u16string& path);
    // Re-reads what depends on the current frame (the shown section).
    virtual void refresh() {}
    // Copies the item's value into the row.
    virtual void reload() {}

    void paintRowBackground();
    // The pointer came onto or left one of the row's parts. The row counts as hovered while
    // the pointer is anywhere on it, parts included, so a row that takes presses shows the
    // hover colour under its name and box too, not only in its margins.
    void partHovered(bool on);
    // What lies under the row's parts: the hover colour while a row that takes presses is
    // hovered, the selection colour while its effect is highlighted, else the block's ground.
    const Platform::Brush& groundBrush();
    // The ground of a row or a block header: hover colour while hovered, an inset selection
    // colour while its effect is highlighted.
    static void paintRowBackground(Window::WindowControlRenderTarget& target, bool hovered, bool highlighted);
    void attachMediaInfoHover();
    const std::shared_ptr<Effect::EffectBase>& effectRef() const { return *effect; }

    // The standard row height of the style ("SettingItemHeight" + 2).
    static int32_t rowHeight();

    EffectSetting& block;
    SettingComponent& settings;
    const std::shared_ptr<Effect::EffectBase>* effect;
    int32_t labelWidth;
    int32_t margin;
    std::unique_ptr<Window::ControlContainer> children;
    std::unique_ptr<Control::LayoutControl> content;
    float leftFraction = 0.0f, rightFraction = 1.0f;
    std::function<void()> pressHandler, hoverHandler;

protected:
    // Opens the transaction of a value change of this row: the target object changed, the
    // time window refreshes, and the step is the transaction's own.
    void beginChange(Edit::UpdateSection& section);
    // The focused object the pane shows.
    const Edit::ObjectRef& target() const;
    // Position of the row's item in its effect's list, or -1.
    int32_t itemPosition() const;
    // Records the row's effect for undo, writes the row's item and notifies the effect; then
    // does the same (without the notice) for the item at the same place of every other
    // selected object's same effect when its kind, name and class match.
    void applyWrite(Edit::UpdateSection& section, Effect::EffectItem& own,
        const std::function<bool(const Effect::EffectItem&)>& sameClass,
        const std::function<void(Effect::EffectItem&)>& write);
    // The write into the other selected objects' matching items alone, recorded for undo
    // when asked (a gesture records them when it begins).
    void writeSelected(const Effect::EffectItem& own, const std::function<bool(const Effect::EffectItem&)>& sameClass,
        const std::function<void(Effect::EffectItem&)>& write, bool record);

    // A change of the focused object's item alone (a file, a scene, typed text): one
    // transaction and one undo step recording the row's effect; the effect hears of it when
    // asked. Runs `more` on the transaction before it ends, when given. Then as changeValue.
    bool writeOwn(const std::function<void()>& write, bool notify,
        const std::function<void(Edit::UpdateSection&)>& more = {});

    // The path rows' update: the path (expanded, one line) into the focused object's item as
    // one undo step, then the row shows it. An item that takes no path changes nothing.
    bool storeFile(const std::u16string& path, bool notify,
        const std::function<void(Edit::UpdateSection&)>& more = {});
    // Asks for a file with the open dialog, starting at `path`; a choice goes to updateFile.
    void chooseFileFrom(std::u16string path, const std::u16string* filter);

    // A gesture (drag, typing) is one undo step: it opens the step and records the row's
    // effect and the same effect of the other selected objects; its end commits the step.
    // A row destroyed before the end still commits it.
    void beginGesture();
    void endGesture();
    bool gestureOpen = false;

    // The end of a transaction may rebuild the rows, this one with them: the token goes with
    // the row, so what runs after the transaction can tell.
    std::shared_ptr<int> lifeToken = std::make_shared<int>(0);
    // Reloads and redraws the row when it still exists; false when it is gone.
    bool showChange(const std::weak_ptr<int>& life);
};

// A part of a row that hands its hover to the row, which runs what the row's effect attached
// (the media information of an input); the row counts as hovered while the pointer is on it.
template <class Part>
class RowHoverPart : public Part {
public:
    template <class... Args>
    explicit RowHoverPart(EffectItemBaseControl& row, Args&&... args) : Part(std::forward<Args>(args)...), row(row)
    {
    }
    void onMouseHover() override { row.onMouseHover(); }
    void onMouseEnter() override
    {
        Part::onMouseEnter();
        row.partHovered(true);
    }
    void onMouseLeave() override
    {
        Part::onMouseLeave();
        row.partHovered(false);
    }

protected:
    EffectItemBaseControl& row;
};

// A part of a row that is the row's own ground for the mouse (a label, the space between the
// parts): it hands its hover and its press to the row, so a press there works as one on the row.
template <class Part>
class RowGroundPart : public RowHoverPart<Part> {
public:
    using RowHoverPart<Part>::RowHoverPart;
    void onLButtonDown(int32_t x, int32_t y) override { this->row.onLButtonDown(x, y); }
};

// A text of a row that paints the row's ground beneath it: redrawn alone after it changed,
// the new text takes the old one's place instead of landing on it.
class RowTextPart : public Control::TextControl {
public:
    template <class... Args>
    explicit RowTextPart(EffectItemBaseControl& row, Args&&... args) : TextControl(std::forward<Args>(args)...), row(row)
    {
    }
    void draw() override
    {
        background = &row.groundBrush();
        TextControl::draw();
    }

private:
    EffectItemBaseControl& row;
};

template <class T>
class EffectItemControl : public EffectItemBaseControl {
public:
    EffectItemControl(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item,
        int32_t height)
        : EffectItemBaseControl(block, effect, height), item(dynamic_cast<T*>(&item))
    {
    }
    Effect::EffectItem* getItem() const override { return item; }

    // Writes a value through `write` into the row's item and into the matching item of every
    // other selected object, inside one transaction that is one undo step. Only the row's
    // own effect hears of the change.
    // Then the row shows the new value, unless the change rebuilt the rows (false then:
    // the row is gone).
    bool changeValue(const std::function<void(T&)>& write, const std::function<void(Edit::UpdateSection&)>& more = {})
    {
        if (!item)
            return false;
        const std::weak_ptr<int> life = lifeToken;
        {
            Edit::UpdateSection section;
            beginChange(section);
            applyChange(section, write);
            if (more)
                more(section);
        }
        return showChange(life);
    }
    // The same inside a transaction the caller began (its undo step opened here once).
    void applyChange(Edit::UpdateSection& section, const std::function<void(T&)>& write);

    T* item;
};

template <class T>
void EffectItemControl<T>::applyChange(Edit::UpdateSection& section, const std::function<void(T&)>& write)
{
    if (!item)
        return;
    applyWrite(
        section, *item, [](const Effect::EffectItem& other) { return dynamic_cast<const T*>(&other) != nullptr; },
        [&write](Effect::EffectItem& other) { write(static_cast<T&>(other)); });
}

} // namespace Component
