#pragma once
// The small dialogs that ask one value or a name. The class names the dialog; the caller
// gives the title and the rows.
#include <string>

#include "dialog/DialogTemplate.h"

namespace Dialog {

class InputStringDialog : public DialogTemplate {};
class InputIntegerDialog : public DialogTemplate {};
class InputNumberDialog : public DialogTemplate {};
class InputNameDialog : public DialogTemplate {};
class InputNameLabelDialog : public DialogTemplate {};

class AliasDialog : public InputNameLabelDialog {
public:
    // "エイリアスを作成" (translated) + " - " + the object's name.
    explicit AliasDialog(const std::u16string& objectName);
    std::u16string titleText;
};

} // namespace Dialog
