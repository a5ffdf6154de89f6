/*
 * The values are plain public members: the caller gives them to the constructor, the dialog edits
 * them through a control, and the caller reads them back after OK. create needs the value set
 * beforehand, while submit works from the control and the range.
 */
#pragma once
// Number rows: an integer, a decimal number and the two integers of a picture size.
#include "dialog/DialogItem.h"

namespace Dialog {

class DialogItemInteger : public DialogItem {
public:
    DialogItemInteger(std::u16string label, int32_t value, int32_t min, int32_t max)
        : DialogItem(std::move(label)), value(value), min(min), max(max)
    {
    }
    void create(Platform::DialogHost& dialog, int x, int y, int w, int h) override;
    bool submit() override;
    // Call this after changing value while the dialog is open. Otherwise the field keeps its old
    // text, and submit goes by the field.
    void update() override;

    int32_t value = 0;
    int32_t min = 0;
    int32_t max = 0;
};

class DialogItemNumber : public DialogItem {
public:
    DialogItemNumber(std::u16string label, double value, double min, double max)
        : DialogItem(std::move(label)), value(value), min(min), max(max)
    {
    }
    void create(Platform::DialogHost& dialog, int x, int y, int w, int h) override;
    bool submit() override;
    void update() override;

    double value = 0;
    double min = 0;
    double max = 0;
};

class DialogItemImageSize : public DialogItem {
public:
    // The label is fixed, and one range, 32 to 16384 by default, serves both sides.
    DialogItemImageSize(int32_t width, int32_t height, int32_t min = 32, int32_t max = 16384)
        : DialogItem(u"解像度"), imageWidth(width), imageHeight(height), min(min), max(max)
    {
    }
    void create(Platform::DialogHost& dialog, int x, int y, int w, int h) override;
    bool submit() override;
    void update() override;
    // "W,H".
    std::u16string shownValue() const override;
    void answer(const std::u16string& text) override;

    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t min = 32;
    int32_t max = 16384;
    // The second field. The inherited control is the width's, so a hook, which DialogTemplate
    // matches against control, hears the width field only.
    Platform::DialogControl* heightControl = nullptr;
};

} // namespace Dialog
