#pragma once
// The two settings of the built-in AVI writer: the video pixel format and the audio sample
// format, each a fixed list of names (the program's AVI format tables). The stored names are always the untranslated ones.
#include <string>

#include "dialog/DialogTemplate.h"

namespace Dialog {

class AviFileSaveDialog : public DialogTemplate {
public:
    // title: the writer's name; owner: the save dialog's strip, so it stays above it.
    // True on OK with both names replaced by the chosen ones.
    bool show(QWidget* owner, std::u16string& video, std::u16string& audio);
};

} // namespace Dialog
