#include "dialog/LanguageDialog.h"

#include "dialog/DialogItemComboBox.h"
#include "system/TranslateService.h"

namespace Dialog {

bool LanguageDialog::show()
{
    auto* translate = Translate::TranslateService::get();
    if (!translate)
        return false;
    auto* row = addListBox(u"言語", 0);
    for (const auto& name : translate->getLanguageList())
        row->addItem(name);
    // "*" (choose at the next start) and a file that is gone leave "Default" selected.
    row->select(translate->getLanguageName());
    buttonMode = 1;
    if (!create())
        return false;
    const bool named = row->selected > 0 && size_t(row->selected) < row->choices.size();
    translate->setLanguageName(named ? row->choices[size_t(row->selected)] : std::u16string());
    translate->buildLanguageMenu();
    return true;
}

} // namespace Dialog
