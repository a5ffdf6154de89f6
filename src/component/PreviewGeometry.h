#pragma once
// The arithmetic of the preview pane, apart from its windows: where the picture lies in the
// picture area at a zoom, the zoom that fits, the zoom button's drag, the levels of a frame's
// sound and the level meter's heights. Kept pure so every rule can be checked in a table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Component::PreviewGeometry {

// The picture's rectangle in picture-area pixels and whether the scroll bars are needed
// (with the content size they scroll over).
struct DisplayRect {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool bars = false;
    int32_t contentWidth = 0, contentHeight = 0;
    bool empty() const { return right <= left || bottom <= top; }
};

// A bitmap is only made of a frame with two non-zero sides.
constexpr bool isPicture(int32_t width, int32_t height) { return width > 0 && height > 0; }

// (W, H) the picture, (cw, ch) the area, zoom 0 fits, else percent; the scroll positions
// apply where the picture overflows.
DisplayRect displayRect(int32_t width, int32_t height, int32_t areaWidth, int32_t areaHeight, int32_t zoom,
    int32_t scrollX = 0, int32_t scrollY = 0);

// The percentage at which the picture fits the area; 100 without a picture.
int32_t fitZoom(int32_t width, int32_t height, int32_t areaWidth, int32_t areaHeight);

// The zoom button dragged dy pixels (down positive) from a press at this zoom.
int32_t dragZoom(int32_t zoomAtPress, int32_t dy);

// Halves away from zero.
int32_t roundHalfAway(double v);

// Peak and RMS of one channel, in dB (-60 .. 60); peak is the largest magnitude.
struct ChannelLevel {
    float peak = -60.0f;
    float rms = -60.0f;
};
float toDecibel(double v);
ChannelLevel measureChannel(const float* samples, size_t count);

// The "PreviewZoom" list: integers of 0 or more; anything else is skipped with one warning.
std::vector<int32_t> parseZoomList(std::u16string_view text);

// A level meter bar's lit height for a dB value in a bar of height barHeight.
int32_t levelHeight(int32_t barHeight, float decibel);

} // namespace Component::PreviewGeometry
