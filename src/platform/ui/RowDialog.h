#pragma once
// A small modal dialog of labelled one-line fields with OK and Cancel. OK hands the texts to
// the caller's check, which may refuse (the dialog then stays open, and the caller shows
// why under the refused field). Texts are plain text. In automation mode it is still
// shown: it opens only from a user's command.
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace Platform {

struct RowDialogField {
    std::u16string label;
    std::u16string text;
    bool numeric = false; // digits, sign and point only while typing
};

// check: true accepts; on false the dialog stays open. It receives the field widgets in
// row order so that it can place a tooltip under the one it refused.
bool runRowDialog(const std::u16string& title, std::vector<RowDialogField>& fields,
    const std::function<bool(const std::vector<RowDialogField>& fields, const std::vector<const QWidget*>& widgets)>&
        check);

} // namespace Platform
