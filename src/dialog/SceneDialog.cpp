#include "dialog/SceneDialog.h"

#include "dialog/DialogItemNumber.h"
#include "dialog/DialogItemText.h"
#include "edit/EditService.h"

namespace Dialog {

bool SceneDialog::show(std::u16string* name, int32_t* width, int32_t* height, int32_t* rate, int32_t* scale,
    int32_t* audioRate)
{
    DialogItemText* nameRow = name ? addText(*name, true) : nullptr;
    DialogItemImageSize* sizeRow = width && height ? add(std::make_unique<DialogItemImageSize>(*width, *height)) : nullptr;
    DialogItemNumber* rateRow = rate && scale
        ? addNumber(u"フレームレート", Edit::EditService::getFrameRateValue(*rate, *scale), 0.001, 1000.0)
        : nullptr;
    DialogItemInteger* audioRow = audioRate ? addInteger(u"サンプリングレート", *audioRate, 1, 3072000) : nullptr;
    if (!create())
        return false;
    if (nameRow)
        *name = nameRow->text;
    if (sizeRow) {
        *width = sizeRow->imageWidth;
        *height = sizeRow->imageHeight;
    }
    if (rateRow) {
        const auto [r, s] = Edit::EditService::getFrameRateRational(rateRow->value);
        *rate = r;
        *scale = s;
    }
    if (audioRow)
        *audioRate = audioRow->value;
    return true;
}

} // namespace Dialog
