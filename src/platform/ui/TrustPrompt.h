#pragma once
// The modal question whether a plugin or script file may be used: a warning line with
// the system's warning icon, the file's key framed in bold, its full path, two lines of
// advice, a bold note and the accept and decline buttons. Enter does not accept; Esc and
// closing decline. In automation mode nothing is shown: the caption and texts are logged
// and the answer is decline.
#include <string>

namespace Platform {

struct TrustPromptTexts {
    std::u16string caption;
    std::u16string warning;
    std::u16string key;
    std::u16string path;
    std::u16string advice1;
    std::u16string advice2;
    std::u16string note;
    std::u16string accept;
    std::u16string decline;
};

// True when the user chose to trust the file.
bool showTrustPrompt(const TrustPromptTexts& texts);

} // namespace Platform
