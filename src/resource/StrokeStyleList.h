/*
 * Hands out references to one constant table of stroke styles, indexed by an enum and built on the
 * first call.
 */
#pragma once
// The four stroke styles the interface and the drawings share.
#include "platform/draw/DrawTypes.h"

namespace Resource {

class StrokeStyleList {
public:
    enum Index { CustomDash, Dash, Round, Bevel, Count };

    static const Platform::StrokeStyle& get(Index index)
    {
        using namespace Platform;
        // The rows follow the order of Index, and get() does not check its argument, so Count is
        // not a valid one.
        static const StrokeStyle styles[Count] = {
            {LineCap::Flat, LineJoin::Miter, 10.0f, DashKind::Custom, {3.0f, 3.0f}, 0.0f},
            {LineCap::Flat, LineJoin::Miter, 10.0f, DashKind::Dash, {}, 0.0f},
            {LineCap::Round, LineJoin::Round, 1.0f, DashKind::Solid, {}, 0.0f},
            {LineCap::Flat, LineJoin::Bevel, 1.0f, DashKind::Solid, {}, 0.0f},
        };
        return styles[index];
    }
};

} // namespace Resource
