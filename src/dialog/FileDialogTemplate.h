#pragma once
// The base of a save dialog's strip: an export's save dialog opens inside a window of ours
// with a strip under the file controls, a summary text (1003) and a button (1002) that
// opens the writer's settings. The writer fills and places them in its slots.
#include <cstdint>

#include "platform/ui/FileDialog.h"

namespace Dialog {

class FileDialogTemplate {
public:
    static constexpr int32_t kSummaryId = Platform::FileDialogRequest::kSummaryId;
    static constexpr int32_t kSettingButtonId = Platform::FileDialogRequest::kButtonId;

    virtual ~FileDialogTemplate() = default;

    // The strip was made; the fields below are set.
    virtual void onInitDialog() = 0;
    // The save dialog changed its size.
    virtual void onSize() = 0;
    virtual void onDestroy() {}
    virtual void onCommand(int32_t id) = 0;

    // While the dialog is open: the strip window, its two controls, the file controls'
    // accept button.
    Platform::FileDialogStrip* strip = nullptr;
    Platform::DialogControl* summary() const { return strip ? strip->summary : nullptr; }
    Platform::DialogControl* settingButton() const { return strip ? strip->button : nullptr; }
    // The save dialog's own window as a plugin is given it (opaque), null while it is closed:
    // the owner of the writer's settings window.
    void* ownerWindow() const;
};

} // namespace Dialog
