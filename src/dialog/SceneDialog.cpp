/*
 * Builds one dialog row for each value whose pointer was passed and writes the results back only
 * after OK. A null row pointer afterwards means the value was not asked for, so the same pointers
 * steer the write-back.
 */
#include "dialog/SceneDialog.h"

#include "dialog/DialogItemNumber.h"
#include "dialog/DialogItemText.h"
#include "edit/EditService.h"
#include "system/Text.h"

namespace Dialog {

bool SceneDialog::show(std::u16string* name, int32_t* width, int32_t* height, int32_t* rate, int32_t* scale,
    int32_t* audioRate)
{
    DialogItemText* nameRow = name ? addText(*name, true) : nullptr;
    // Width and height need both pointers, as do rate and scale; with one of a pair missing the
    // row is left out and neither is written.
    DialogItemImageSize* sizeRow = width && height ? add(std::make_unique<DialogItemImageSize>(*width, *height)) : nullptr;
    const double initialRate = rate && scale ? Edit::EditService::getFrameRateValue(*rate, *scale) : 0.0;
    DialogItemNumber* rateRow = rate && scale ? addNumber(u"フレームレート", initialRate, 0.001, 1000.0) : nullptr;
    DialogItemInteger* audioRow = audioRate ? addInteger(u"サンプリングレート", *audioRate, 1, 3072000) : nullptr;
    if (!create())
        return false;
    if (nameRow)
        *name = nameRow->text;
    if (sizeRow) {
        *width = sizeRow->imageWidth;
        *height = sizeRow->imageHeight;
    }
    // The field shows the rate rounded (10/3 as 3.333333): a rate left as shown keeps the
    // exact fraction it stood for.
    if (rateRow && System::formatNumber(rateRow->value) != System::formatNumber(initialRate)) {
        // Reached only when the displayed text differs, since the fraction is rebuilt from the
        // decimal value.
        const auto [r, s] = Edit::EditService::getFrameRateRational(rateRow->value);
        *rate = r;
        *scale = s;
    }
    if (audioRow)
        *audioRate = audioRow->value;
    return true;
}

} // namespace Dialog
