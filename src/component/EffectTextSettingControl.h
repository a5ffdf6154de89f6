#pragma once
// The editor of the text window: the program's text editor bound to one text item of one
// object, writing every change back as one undo step, with the commands for tagged text
// (tag nudges, completion menus for colour and font fields, the word menu), undo and redo
// limited to the item, and dropped text files.
#include <memory>
#include <string>
#include <vector>

#include "component/EffectTextSettingTags.h"
#include "component/ItemTarget.h"
#include "control/EditControl.h"

namespace Edit {
class EditService;
}
namespace Effect {
class EffectBase;
class EffectItemText;
} // namespace Effect

namespace Window {
class PopupMenu;
}

namespace Component {

class EffectTextSettingControl : public Control::EditControl {
public:
    explicit EffectTextSettingControl(Window::ControlContainer& parent);
    ~EffectTextSettingControl() override;

    bool hasTarget() const { return textItem() != nullptr; }
    const ItemTarget& target() const { return held; }
    Effect::EffectItemText* textItem() const;
    // Holds a new target and shows its text from the top; false when it is the one held.
    bool holdTarget(ItemTarget target);
    bool releaseTarget();
    // The held item's text again, after an edit elsewhere (undo, the settings window's row).
    void reloadText();
    // Writes the editor's text into the item: one edit transaction, one undo step.
    void applyText();

    // Inserts text (wrapping a selection with text and after), selecting a tag's parameters
    // or the inserted text, then commits.
    void insertPhrase(const std::u16string& text, const std::u16string& after);
    void commitEdit();
    // The selection and caret after a command rewrote the text.
    void setSelection(int32_t start, int32_t end, bool caretAtEnd);

    // Ctrl+Space: the colour or font field menu inside a tag (its field selected first), else
    // the word menu. The build functions give the menu without showing it.
    void openCompletionMenu();
    std::shared_ptr<Window::PopupMenu> buildCompletionMenu();
    std::shared_ptr<Window::PopupMenu> buildWordMenu();
    // The field menus; none when the caret's field is not one they fill.
    std::shared_ptr<Window::PopupMenu> buildColourMenu();
    std::shared_ptr<Window::PopupMenu> buildFontMenu(int32_t requiredField);

    const std::vector<WordEntry>& wordList();

    void buildContextMenu(std::vector<Platform::PopupEntry>& menu) override;
    bool onFileDragOver(int32_t x, int32_t y, Window::FileDropRecord& record) override;
    bool onFileDrop(int32_t x, int32_t y, Window::FileDropRecord& record) override;

private:
    bool filterKey(uint32_t key);
    bool nudge(char16_t kind, const std::vector<int32_t>& deltas);
    // The tag field under the caret for a field menu: selected and shown, or false.
    bool selectFieldForMenu(char16_t kind, int32_t maxIndex, int32_t requiredIndex);
    void replaceSelection(const std::u16string& text);

    Edit::EditService* edit;
    ItemTarget held;
    std::vector<WordEntry> words;
    bool wordsLoaded = false;
};

} // namespace Component
