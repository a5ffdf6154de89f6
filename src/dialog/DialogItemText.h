#pragma once
// Text rows: a free text, a name, a frame-move amount and a file path with a browse button.
#include "dialog/DialogItem.h"

namespace Dialog {

class DialogItemText : public DialogItem {
public:
    DialogItemText(std::u16string label, std::u16string text, bool required)
        : DialogItem(std::move(label)), text(std::move(text)), required(required)
    {
    }
    void create(Platform::DialogHost& dialog, int x, int y, int w, int h) override;
    // The text rule: an empty text is refused ("必須項目です") only when required.
    bool submit() override;
    void update() override;

    std::u16string text;
    bool required = false;
};

class DialogItemNameText : public DialogItemText {
public:
    DialogItemNameText(std::u16string label, std::u16string text) : DialogItemText(std::move(label), std::move(text), true) {}
    bool submit() override;
};

class DialogItemMoveFrameText : public DialogItemText {
public:
    DialogItemMoveFrameText(std::u16string label, std::u16string text)
        : DialogItemText(std::move(label), std::move(text), true)
    {
    }
    // Seconds (digits with an optional fraction) or frames (digits and "f").
    bool submit() override;
};

class DialogItemFile : public DialogItemText {
public:
    DialogItemFile(std::u16string label, std::u16string text, bool required)
        : DialogItemText(std::move(label), std::move(text), required)
    {
    }
    void create(Platform::DialogHost& dialog, int x, int y, int w, int h) override;
    void measure(const Platform::DialogHost& dialog) override;

    std::u16string buttonCaption;
    int buttonWidth = 0;
    int32_t buttonId = 0;
};

} // namespace Dialog

namespace Dialog {

// A shortcut key: the key pressed in the field (with Ctrl, Shift, Alt) becomes the code;
// a key without a name gives 0 (no key). Shift, Ctrl and Alt alone change nothing.
class DialogItemKeyCode : public DialogItem {
public:
    explicit DialogItemKeyCode(int32_t code = 0) : code(code) {}
    void create(Platform::DialogHost& dialog, int x, int y, int w, int h) override;
    bool submit() override { return true; }
    // Shows the key's name.
    void update() override;
    // Automation presses the named key ("Ctrl+S") in the field.
    void answer(const std::u16string& key) override;
    // A key press as the field takes it.
    void keyPressed(uint32_t virtualKey, bool ctrl, bool shift, bool alt);

    int32_t code = 0;
};

} // namespace Dialog
