#pragma once
// Choice rows: an editable combo box (its choices shown as given), its name and folder-name
// kinds, and a drop-down list whose choices are translated but stored untranslated.
#include <functional>
#include <vector>

#include "dialog/DialogItem.h"

namespace Dialog {

class DialogItemComboBox : public DialogItem {
public:
    DialogItemComboBox(std::u16string label, std::u16string text) : DialogItem(std::move(label)), text(std::move(text)) {}
    void create(Platform::DialogHost& dialog, int x, int y, int w, int h) override;
    bool submit() override;
    void update() override;

    std::u16string text;
    bool required = false;
    std::vector<std::u16string> choices;
    std::function<void(std::vector<std::u16string>&)> refresh;
};

class DialogItemNameComboBox : public DialogItemComboBox {
public:
    using DialogItemComboBox::DialogItemComboBox;
    bool submit() override;
    // The name rule: none of \ / : * ? " ' < > | % = , . nor a control character; empty passes.
    static bool checkName(Platform::DialogControl* control, const std::u16string& text);
};

class DialogItemNameFolderComboBox : public DialogItemComboBox {
public:
    using DialogItemComboBox::DialogItemComboBox;
    bool submit() override;
    // The folder-name rule: names joined by single backslashes; empty passes.
    static bool checkFolderName(Platform::DialogControl* control, const std::u16string& text);
};

class DialogItemListBox : public DialogItem {
public:
    DialogItemListBox(std::u16string label, int selected) : DialogItem(std::move(label)), selected(selected) {}
    void create(Platform::DialogHost& dialog, int x, int y, int w, int h) override;
    bool submit() override;
    void update() override;
    std::u16string shownValue() const override;
    void answer(const std::u16string& text) override;

    void addItem(const std::u16string& choice) { choices.push_back(choice); }
    // Selects the first choice equal to the text; no equal choice keeps the selection.
    void select(const std::u16string& choice);

    int selected = 0;
    std::vector<std::u16string> choices;
};

} // namespace Dialog
