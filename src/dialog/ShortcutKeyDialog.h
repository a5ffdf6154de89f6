#pragma once
// "ショートカットキーの設定": every command of the shortcut table with its key; keys are
// changed in the list, reset one by one or all at once, and kept in keyboard.ini on OK.
#include <string>

#include "dialog/DialogItemListView.h"
#include "dialog/DialogTemplate.h"
#include "window/ShortcutService.h"

namespace Dialog {

class ShortcutKeyDialog : public DialogTemplate {
public:
    class ShortcutItem : public DialogItemListViewBase::Item {
    public:
        explicit ShortcutItem(Window::Shortcut& command);
        const char16_t* getText(int32_t column) override;
        void loadEditor(int32_t column, DialogItem& editor) override;
        void storeEditor(int32_t column, DialogItem& editor) override;
        void setCode(int32_t value);

        Window::Shortcut& command;
        int32_t code = 0;
        std::u16string text;
    };

    // Runs the dialog over the table; on OK the changed keys apply at once and are saved.
    bool show(Window::ShortcutService& shortcuts);
};

} // namespace Dialog
