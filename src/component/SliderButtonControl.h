#pragma once
// A bitmap button that changes a value by dragging up and down from the press: one step per
// 2 pixels, up raising it, the value shown beside the button while the press lasts.
#include <cstdint>
#include <string>

#include "control/ButtonControl.h"

namespace Component {

class SliderButtonControl : public Control::BitmapButtonControl {
public:
    using BitmapButtonControl::BitmapButtonControl;

    virtual int32_t value() const = 0;
    virtual std::u16string valueText() const = 0;
    // The value for a drag of `steps` steps from the value the press found.
    virtual void setValue(int32_t start, int32_t steps) = 0;

    void onLButtonDown(int32_t x, int32_t y) override;
    void onMouseDrag(int32_t dx, int32_t dy) override;
    void onRelease() override;

    int32_t startValue = 0;
};

} // namespace Component
