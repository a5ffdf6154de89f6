#pragma once
// The volume button at the right of the transport bar, the loudspeaker picture: a vertical
// drag sets the playback volume (1 a step, every 2 pixels, 0 to 100) and applies it to the
// playing voice at once; its menu lists the volumes in steps of 10.
#include <cstdint>

#include "component/SliderButtonControl.h"

namespace Component {

class PreviewEditComponent;

class VolulmeButtonControl : public SliderButtonControl {
public:
    VolulmeButtonControl(Window::WindowControl& parent, PreviewEditComponent& owner, int32_t x, int32_t y, int32_t w,
        int32_t h);

    int32_t value() const override;
    std::u16string valueText() const override;
    void setValue(int32_t base, int32_t delta) override;

    void onContextMenu(int32_t x, int32_t y) override;

private:
    PreviewEditComponent& owner;
};

} // namespace Component
