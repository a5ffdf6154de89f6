#pragma once
// The file dialogs: Qt's own widget file dialog (never the desktop's), with full paths in
// and out. An export's save dialog sits inside a dialog window of ours, with a strip under
// the file controls: a summary text (id 1003, on further lines where the window is too
// narrow for one) and a button (id 1002) in the column of the dialog's accept button. The
// window opens wide enough for the summary on one line where the screen has the room.
//
// Automation: nothing is shown; the answer for the title ("open" or "save" when it has
// none) gives the path, typed as a name, after pressing the strip's button named by its
// "press"; without an answer the first save dialog of the process takes
// TARVOK2_AUTOMATION_SAVE and every other dialog is cancelled.
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/DialogHost.h"

namespace Platform {

struct FileDialogStrip {
    DialogHost* host = nullptr;
    DialogControl* summary = nullptr; // 1003
    DialogControl* button = nullptr;  // 1002
    // The accept button of the file controls, in the strip window's coordinates.
    DialogRect okButton() const;
    // The strip's height in pixels (under the file controls).
    void setHeight(int height);
};

struct FileDialogRequest {
    static constexpr int32_t kSummaryId = 1003;
    static constexpr int32_t kButtonId = 1002;

    bool save = false;
    std::u16string title;                                          // empty: the toolkit's
    std::u16string path;                                           // the initial path
    // Where the dialog opens when the path names no folder that exists (empty: home).
    std::u16string folder;
    std::vector<std::pair<std::u16string, std::u16string>> filters; // (label, "*.a;*.b")
    int filterIndex = 0;                                           // 0-based, preselected
    std::u16string defaultSuffix;                                  // added to a name without one
    bool overwritePrompt = false;
    // The strip: made when onStripCreated is set.
    std::function<void(FileDialogStrip& strip)> onStripCreated;
    std::function<void(FileDialogStrip& strip)> onStripResized;
    std::function<void(FileDialogStrip& strip, int32_t id)> onStripCommand;
    std::function<void()> onStripDestroyed;
    // A strip command that throws is reported here; the dialog stays.
    std::function<void(const std::exception& e)> failure;
};

// The chosen path, or none on Cancel. An initial name the dialog cannot take (a control
// character in it) is left out: the dialog opens without a name.
std::optional<std::u16string> showFileDialog(const FileDialogRequest& request);

// Whether the toolkit can take the name as the dialog's initial file name.
bool acceptableFileName(const std::u16string& path);

} // namespace Platform
