#pragma once
// The question whether a plugin or script file may be used, in its two forms: a file met
// in the plugin or script folders (add form) and a dropped file about to be installed
// (install form). It shows the file's key and full path.
#include <string>

namespace Dialog {

class ConfirmTrustModule {
public:
    // True when the user trusts the file. Automation mode declines (logged).
    static bool show(const std::u16string& key, const std::u16string& fullPath, bool install);
};

} // namespace Dialog
