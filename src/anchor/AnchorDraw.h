#pragma once
// Draws a frame's handles over the preview picture: every shape twice, first wider in the
// outline colour "AnchorEdge", then in its own brush; higher kinds over lower ones, and the
// hovered handle once more on top.
#include <functional>
#include <string_view>

#include "anchor/AnchorControl.h"
#include "platform/draw/Canvas.h"
#include "platform/draw/Painter.h"

namespace Anchor {

struct AnchorDrawState {
    // The style colours by name ("Anchor", "AnchorEdge", "HandleX", ...).
    std::function<Platform::Brush(std::string_view key)> brush;
    // The settings window's shown section (-1 for none) and whether it shows sections.
    int32_t shownSection = -1;
    bool sectionView = false;
    // "MouseHoverHideOtherAnchor": while a handle is hovered, other owners' handles hide.
    bool hideOthersOnHover = false;
    // The control's position in its window.
    float offsetX = 0, offsetY = 0;
    // The picture of a button by its image index (0 to 4), or none.
    std::function<const Platform::Canvas*(int32_t image)> buttonPicture;
};

class AnchorDraw {
public:
    static void drawAnchors(const AnchorControl& control, Platform::Painter& painter, const AnchorDrawState& state);
    static void drawItem(const AnchorItem& item, Platform::Painter& painter, const Platform::Brush& brush, float width,
        const Platform::StrokeStyle* style, bool hover, const AnchorDrawState& state);
    // The style colour of a handle (its name).
    static std::string_view getItemBrush(const AnchorItem& item, const AnchorDrawState& state);
};

} // namespace Anchor
