#pragma once
// The rows that pick one entry of a choice table through the shared drop-down list: a
// choice, a built-in entry or a file (combo file, figure), a font, and a mask source (a
// figure, a file or another scene). Each shows the chosen entry on a button right of its
// header; a click opens the list, and while it is open the wheel over the button steps
// through the entries, each step applied at once. They differ in their header.
#include <memory>

#include "component/EffectItemBaseControl.h"
#include "control/DisplayControls.h"
#include "control/TextButtonControl.h"
#include "effect/EffectItemComboFile.h"
#include "effect/EffectItemMaskSelect.h"
#include "effect/EffectItemSelect.h"

#include "window/WindowClient.h"

namespace Component {

// The button and its list, shared by every list row.
class EffectItemSelectBase {
public:
    virtual ~EffectItemSelectBase();
    // Stores a key (one not in the item's table stores the table's first key).
    virtual void select(int32_t key) = 0;
    void openList();

    Control::TextButtonWheelControl& button() { return *wheel; }

protected:
    explicit EffectItemSelectBase(EffectItemBaseControl& row);
    void placeWheel(int32_t left, int32_t margin);
    // The table the list offers and the key now chosen (-1: none, a file or a scene).
    virtual const Effect::EffectItemSelect::SharedList* table() const = 0;
    virtual int32_t currentKey() const = 0;

    EffectItemBaseControl& row;
    std::unique_ptr<Control::TextButtonWheelControl> wheel;
};

class EffectItemSelectControl : public EffectItemControl<Effect::EffectItemSelect>, public EffectItemSelectBase {
public:
    EffectItemSelectControl(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>* effect,
        Effect::EffectItem& item);
    ~EffectItemSelectControl() override;

    void reload() override;
    void layout() override;
    void select(int32_t key) override;

    // The name a row shows for a key: empty (with a warning) for a key its list does not hold.
    static std::u16string shownName(const Effect::EffectItemSelect& item);
    static std::u16string entryName(const Effect::EffectItemSelect::SharedList* list, int32_t key,
        const Effect::EffectItem& item);
    // The key a choice stores: the key itself, or its table's first key for one it lacks.
    static int32_t listedKey(const Effect::EffectItemSelect::SharedList* list, int32_t key);

protected:
    const Effect::EffectItemSelect::SharedList* table() const override { return item ? item->list : nullptr; }
    int32_t currentKey() const override { return item ? item->value : -1; }

    std::unique_ptr<Control::TextControl> label;
};

// A font: the header opens the font menu; a chosen name selects its place in the list.
class EffectItemFontSelectControl : public EffectItemControl<Effect::EffectItemFontSelect>, public EffectItemSelectBase {
public:
    EffectItemFontSelectControl(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>* effect,
        Effect::EffectItem& item);
    ~EffectItemFontSelectControl() override;

    void reload() override;
    void layout() override;
    void select(int32_t key) override;
    // The key of a font name from the menu: its place in the font list, the default font's
    // for an entry that names no font or a name the list lacks.
    static int32_t keyOfFont(std::u16string_view name);
    void chooseFont(std::u16string_view name);
    // The fonts in their menu order, the current one marked.
    std::vector<Window::MenuEntry> fontMenu();
    void showFontMenu();

    Control::TextButtonControl& headerButton() { return *header; }

protected:
    const Effect::EffectItemSelect::SharedList* table() const override { return item ? item->list : nullptr; }
    int32_t currentKey() const override { return item ? item->value : -1; }

    std::unique_ptr<Control::TextButtonControl> header;
};

// A built-in entry or any file; the header asks for the file.
class EffectItemComboFileControl : public EffectItemControl<Effect::EffectItemComboFile>, public EffectItemSelectBase {
public:
    EffectItemComboFileControl(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>* effect,
        Effect::EffectItem& item);
    ~EffectItemComboFileControl() override;

    void reload() override;
    void layout() override;
    void select(int32_t key) override;
    void updateFile(const std::u16string& path) override;
    void chooseFile();

    // The entry's name, or the chosen file's name.
    static std::u16string shownText(const Effect::EffectItemComboFile& item);

    Control::TextButtonControl& headerButton() { return *header; }

protected:
    const Effect::EffectItemSelect::SharedList* table() const override { return item ? item->list : nullptr; }
    int32_t currentKey() const override { return item ? item->selected : -1; }

    std::unique_ptr<Control::TextButtonControl> header;
};

// A mask: a built-in figure from the list, or through the header a file or another scene.
class EffectItemMaskSelectControl : public EffectItemControl<Effect::EffectItemMaskSelect>, public EffectItemSelectBase {
public:
    EffectItemMaskSelectControl(EffectSetting& block, const std::shared_ptr<Effect::EffectBase>* effect,
        Effect::EffectItem& item);
    ~EffectItemMaskSelectControl() override;

    void reload() override;
    // A scene renamed or deleted in the scene list changes the name the row shows.
    void refresh() override;
    void layout() override;
    void select(int32_t key) override;
    void updateFile(const std::u16string& path) override;
    std::vector<Window::MenuEntry> sourceMenu();
    void chooseFile();
    void selectScene(int32_t id);

    // The file's name, the figure's name, or the scene's name.
    static std::u16string shownText(const Effect::EffectItemMaskSelect& item);
    // The companion check ("シーンの長さを合わせる") is enabled only while a scene is chosen;
    // true when its state changed.
    static bool updateCompanion(Effect::EffectItemMaskSelect& item);

    Control::TextButtonControl& headerButton() { return *header; }

protected:
    const Effect::EffectItemSelect::SharedList* table() const override { return item ? item->figureList : nullptr; }
    int32_t currentKey() const override { return item ? item->figure : -1; }
    // The companion follows within the transaction, and its row is built again.
    void followCompanion(Edit::UpdateSection& section);

    std::unique_ptr<Control::TextButtonControl> header;
};

} // namespace Component
