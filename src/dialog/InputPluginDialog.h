#pragma once
// "入力プラグインの設定": the order in which the input readers are tried and the extensions
// each takes. The dialog edits a plain list; the caller applies the result.
#include <functional>
#include <string>
#include <vector>

#include "dialog/DialogItemListView.h"
#include "dialog/DialogTemplate.h"

namespace Dialog {

class InputPluginDialog : public DialogTemplate {
public:
    struct Entry {
        std::u16string name;         // translated
        std::u16string extensions;   // as edited: comma-separated
        std::u16string defaults;     // the filter's own extensions, filtered the same way
        std::function<void(void* owner)> showSetting; // none: the reader has no settings
        int32_t index = 0;           // the caller's own index of the reader
    };

    class InputPluginItem : public DialogItemListViewBase::Item {
    public:
        explicit InputPluginItem(Entry entry) : entry(std::move(entry)) {}
        const char16_t* getText(int32_t column) override;
        void loadEditor(int32_t column, DialogItem& editor) override;
        void storeEditor(int32_t column, DialogItem& editor) override;
        Entry entry;
    };

    // Only letters, digits, ",", "_" and "-" stay, letters in lower case: "*.WAV; *.Foo"
    // gives "wavfoo". Control characters never reach the settings file.
    static std::u16string filterExtensions(std::u16string_view text);

    // True on OK with `entries` in the order the list showed them, their texts edited.
    bool show(std::vector<Entry>& entries);
};

} // namespace Dialog
