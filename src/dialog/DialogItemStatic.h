#pragma once
// Rows without a value: a text (with an optional icon), a margin and the pair of confirm and
// cancel buttons of a question dialog.
#include <optional>

#include "dialog/DialogItem.h"
#include "platform/ui/MessageBox.h"

namespace Dialog {

class DialogItemStatic : public DialogItem {
public:
    explicit DialogItemStatic(std::u16string text) : text(std::move(text)) {}
    void create(Platform::DialogHost& dialog, int x, int y, int w, int h) override;
    bool submit() override { return true; }
    void update() override {}
    void measure(const Platform::DialogHost& dialog) override;

    std::u16string text;
    bool border = false;
    bool bold = false;
    // The system's icon of that kind at the left, iconSize square; the text follows 8 pixels
    // after it.
    std::optional<Platform::MessageIcon> icon;
    int iconSize = 32;
};

class DialogItemMargin : public DialogItem {
public:
    explicit DialogItemMargin(int margin) { height = margin; }
    void create(Platform::DialogHost&, int, int, int, int) override {}
    bool submit() override { return true; }
    void update() override {}
};

class DialogItemConfirmButton : public DialogItem {
public:
    explicit DialogItemConfirmButton(std::u16string cancelCaption) : cancelCaption(std::move(cancelCaption)) {}
    void create(Platform::DialogHost& dialog, int x, int y, int w, int h) override;
    bool submit() override { return true; }
    void measure(const Platform::DialogHost& dialog) override;

    int buttonWidth = 64;
    std::u16string confirmCaption = u"このプラグイン・スクリプトを信頼して使用する";
    std::u16string cancelCaption;
};

} // namespace Dialog
