#pragma once
// A length or a position on the timeline, in seconds or in frames: typing into one field
// fills the other with its equivalent at the scene's frame rate.
#include <cstdint>
#include <string>

#include "dialog/DialogTemplate.h"

namespace Dialog {

class DialogItemInteger;
class DialogItemNumber;

class FrameLengthDialog : public DialogTemplate {
public:
    // rate / scale frames per second. Adds the seconds row, then the frames row, with no
    // OK button (Enter submits); true on OK with the frames in `frames`.
    bool show(int32_t rate, int32_t scale, int32_t& frames);

    bool procMessage(Platform::DialogHost& dialog, const DialogMessage& message) override;
    // The frames given win when the dialog opens: the seconds show their equivalent.
    void onCreated() override { synchronise(); }
    // The step run on every text change of the dialog.
    void synchronise();

    int32_t rate = 30;
    int32_t scale = 1;
    DialogItemInteger* framesRow = nullptr;
    DialogItemNumber* secondsRow = nullptr;
    std::u16string framesText;
    std::u16string secondsText;
};

} // namespace Dialog
