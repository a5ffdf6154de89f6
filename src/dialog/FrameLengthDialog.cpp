/*
 * Keeps a seconds field and a frames field equivalent while the user types, and hands back the
 * frames on OK. show() adds both rows and opens the dialog; a text change reaches synchronise()
 * through procMessage(), which compares the two fields with the texts remembered from the previous
 * run and converts from the one that differs.
 */
#include "dialog/FrameLengthDialog.h"

#include <cmath>

#include "dialog/DialogItemNumber.h"
#include "system/Text.h"

namespace Dialog {
namespace {

std::u16string trimmedText(const DialogItem* row)
{
    std::u16string text = row && row->control ? row->control->text() : std::u16string();
    System::trimSpace(text);
    return text;
}

} // namespace

bool FrameLengthDialog::show(int32_t frameRate, int32_t frameScale, int32_t& frames)
{
    rate = frameRate;
    scale = frameScale;
    // The frames limit of 2000000000 expressed in seconds, about 66666666.7 at 30/1. A rate of 0
    // or less gives 0 instead of a division by zero.
    const double maxSeconds = rate > 0 ? 2000000000.0 * scale / rate : 0.0;
    secondsRow = addNumber(u"秒数指定", 0.0, 0.0, maxSeconds);
    framesRow = addInteger(u"フレーム数指定", frames, 0, 2000000000);
    buttonMode = 2;
    if (!create())
        return false;
    frames = framesRow->value;
    return true;
}

bool FrameLengthDialog::procMessage(Platform::DialogHost&, const DialogMessage& message)
{
    if (message.code == Platform::DialogHost::kTextChanged)
        synchronise();
    return false;
}

void FrameLengthDialog::synchronise()
{
    const std::u16string frames = trimmedText(framesRow);
    const bool framesChanged = frames != framesText;
    framesText = frames;
    const std::u16string seconds = trimmedText(secondsRow);
    const bool secondsChanged = seconds != secondsText;
    secondsText = seconds;

    // Frames are tested first, so they win when both texts differ. The converted text is
    // remembered before it is written to the other field; the text change that setText may raise
    // then finds nothing new and does not convert back.
    if (framesChanged) {
        int32_t value = 0;
        if (DialogItem::parseInteger(frames, value) && rate > 0) {
            // 45 frames at 30/1 give 1.5; an unreadable number or a rate of 0 or less empties the
            // seconds.
            secondsText = System::formatNumber(double(value) * scale / rate);
        } else {
            secondsText.clear();
        }
        if (secondsRow && secondsRow->control)
            secondsRow->control->setText(secondsText);
    } else if (secondsChanged) {
        double value = 0;
        // 1.5 seconds at 30/1 give 45 frames, rounded to the nearest below. NAN stands for text
        // that is no number, or a scale of 0 or less.
        const double exact = DialogItem::parseNumber(seconds, value) && scale > 0 ? value * rate / scale : NAN;
        // Frames that are not finite or beyond the integers have no field text.
        if (std::isfinite(exact) && std::fabs(exact) < 9.2e18)
            framesText = System::Utf8ToWide(std::to_string(std::llround(exact)));
        else
            framesText.clear();
        if (framesRow && framesRow->control)
            framesRow->control->setText(framesText);
    }
}

} // namespace Dialog
