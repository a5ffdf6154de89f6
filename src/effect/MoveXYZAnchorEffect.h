#pragma once
// Handles for an offset in three coordinates (X, Y, Z). The effect supplies where its
// handles sit; a drag moves the offset at the handle's own depth, without snapping.
#include "effect/AnchorEffectBase.h"

namespace Effect {

class MoveXYZAnchorEffect : public AnchorEffectBase {
public:
    using AnchorEffectBase::AnchorEffectBase;

    void onAnchorDrag(Anchor::AnchorEvent& event) override { dragCoordinates(event); }
};

} // namespace Effect
