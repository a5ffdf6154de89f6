#pragma once
// What the owner of a pressed or dragged handle receives: the handle's identity and data
// as they were at the press, what happened, and the cursor offset from the press point.
#include "anchor/AnchorItem.h"

namespace Anchor {

class AnchorControl;

struct AnchorEvent {
    enum Type : int32_t { kDrag = 1, kClick = 2, kDoubleClick = 3, kRightDrag = 4 };

    AnchorControl* control = nullptr;
    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<Effect::EffectBase> effect;
    int32_t sectionCode = 0;
    uint32_t flags = 0;
    int32_t event = 0;
    Matrix4 transform{};
    Vector4 position{0, 0, 0, 1};
    Vector4 lastPosition{0, 0, 0, 1};
    Vector4 payloadA{0, 0, 0, 0};
    Vector4 payloadB{0, 0, 0, 0};
    Payload payloadC;
    std::string name;
    uint32_t tag = 0;
    // The handle's outline at the press (normalised picture coordinates): its corners when it
    // offers them, else its points.
    std::vector<Point2> outline;
    int32_t x = 0;
    int32_t y = 0;
    int32_t dx = 0;
    int32_t dy = 0;
    // The keys held in this step (AnchorControl::Modifier): the camera pans with Shift and
    // zooms with Ctrl.
    uint32_t modifiers = 0;

    static AnchorEvent fromItem(AnchorControl* control, const AnchorItem& item, int32_t type)
    {
        AnchorEvent e;
        e.control = control;
        e.object = item.object;
        e.effect = item.effect;
        e.sectionCode = item.sectionCode;
        e.flags = item.flags;
        e.event = type;
        e.transform = item.transform;
        e.position = item.position;
        e.lastPosition = item.lastPosition;
        e.payloadA = item.payloadA;
        e.payloadB = item.payloadB;
        e.payloadC = item.payloadC;
        e.name = item.name;
        e.tag = item.tag;
        e.outline = item.snapPoints.empty() ? item.points : item.snapPoints;
        return e;
    }
};

} // namespace Anchor
