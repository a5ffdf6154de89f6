#pragma once
// "言語の設定": chooses the language file and switches to it at once.
#include "dialog/DialogTemplate.h"

namespace Dialog {

class LanguageDialog : public DialogTemplate {
public:
    // On OK the choice becomes the "Language" setting and every menu and pane shows the new
    // language; Cancel changes nothing.
    bool show();
};

} // namespace Dialog
