#pragma once
// The style colours of one top-level window, by their fixed index: each brush is made from
// style.conf [Color] the first time the window draws with it. A colour that is missing or
// unreadable never stops a paint: the installation's value stands in, else a fixed
// visible colour, and one ERROR names the file, section and key.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/draw/DrawTypes.h"

namespace Window {

class StyleBrushTable {
public:
    enum Kind : uint8_t { Solid, Element0, Element1, Gradient, Fade, HalfAlpha };
    struct Entry {
        const char* key;
        Kind kind;
    };
    static constexpr size_t kCount = 79;
    static const std::array<Entry, kCount>& entries();

    // The indices the window system itself draws with.
    enum Index : size_t {
        kBackground = 0, kWindowBorder = 1, kWindowSeparator = 2, kGrouping = 3, kGroupingHover = 4,
        kGroupingSelect = 5, kBorder = 6, kBorderFocus = 7, kFooter = 10, kFooterProgress0 = 11,
        kFooterProgress1 = 12, kTitleHeader = 13, kText = 14, kTextDisable = 15, kTextSelect = 16,
        kButtonBody = 17, kButtonBodyHover = 18, kButtonBodyPress = 19, kButtonBodyDisable = 20,
        kButtonBodySelect = 21, kSliderCursor = 22, kTrackBarRange = 23, kZoomGauge = 24, kZoomGaugeHover = 25,
        kZoomGaugeOff = 26, kZoomGaugeOffHover = 27, kFrameRangeSelect = 52,
    };

    const Platform::Brush& get(size_t index);
    const Platform::Brush& operator[](size_t index) { return get(index); }
    bool created(size_t index) const { return index < kCount && brushes[index].has_value(); }
    // Forgets every brush (the window's target went away).
    void release();

    // The brush of one entry as the style files give it; throws on a bad colour.
    static Platform::Brush make(size_t index);

private:
    std::array<std::optional<Platform::Brush>, kCount> brushes;
};

} // namespace Window
