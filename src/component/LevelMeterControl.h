#pragma once
// The stereo level meter at the preview's right: two bars lit from the bottom to the peak,
// in green, yellow and red zones split at the player's thresholds, with the held peak and
// the RMS as markers and, while playing and hovered, the dB scale.
#include <array>
#include <cstdint>

#include "window/WindowControl.h"

namespace Component {

class PreviewEditComponent;

class LevelMeterControl : public Window::WindowControlRenderTarget {
public:
    // The style brushes of the meter: "OutsideDisplay" and the lit and unlit zone colours.
    enum Brush : size_t { kRedLit = 73, kRedUnlit = 74, kYellowLit = 75, kYellowUnlit = 76, kGreenLit = 77, kGreenUnlit = 78 };

    LevelMeterControl(Window::ControlContainer& parent, PreviewEditComponent& owner);

    void draw() override;
    void resize() override;
    void onMouseEnter() override { draw(); }
    void onMouseLeave() override { draw(); }

    // Left (peak, RMS, held peak, -), then right, in dB.
    void setLevels(const std::array<float, 8>& values) { levels = values; }
    const std::array<float, 8>& getLevels() const { return levels; }

    // Geometry from the last resize.
    int32_t barHeight = 1, barWidth = 1, marker = 3, yellowHeight = 0, redHeight = 0;

private:
    void drawBar(int32_t x, const float* values);

    PreviewEditComponent& owner;
    std::array<float, 8> levels;
};

} // namespace Component
