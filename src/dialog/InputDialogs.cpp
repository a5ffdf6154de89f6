/*
 * Composes the alias dialog's title in the constructor; only the fixed part goes through
 * dialogText(), the object's name is appended as given.
 */
#include "dialog/InputDialogs.h"

namespace Dialog {

AliasDialog::AliasDialog(const std::u16string& objectName)
{
    titleText = dialogText(u"エイリアスを作成") + u" - " + objectName;
    title = titleText;
}

} // namespace Dialog
