#pragma once
// Handles for a point on the object given by two coordinate items (X, Y): the current
// position, one handle per section boundary and the motion path. Filters with a centre or
// a position derive from it.
#include "effect/AnchorEffectBase.h"

namespace Effect {

class MoveXYAnchorEffect : public AnchorEffectBase {
public:
    using AnchorEffectBase::AnchorEffectBase;

    void addAnchorItems(Render::RenderSection& section, const std::shared_ptr<EffectBase>& self, int32_t,
        int32_t) override
    {
        addPointHandles(section, self);
    }
    void onAnchorDrag(Anchor::AnchorEvent& event) override { dragCoordinates(event); }
    void setCurrentAnchor(Render::RenderSection& section, const std::shared_ptr<EffectBase>& effect,
        int32_t sectionCode, uint32_t flags) override
    {
        placeCurrentPoint(section, effect, sectionCode, flags);
    }
    void setSectionAnchor(Render::RenderSection& section, const std::shared_ptr<EffectBase>& effect,
        int32_t boundary, uint32_t flags) override
    {
        placeBoundaryPoint(section, effect, boundary, flags);
    }
    void getAnchorPosition(Anchor::Vector4& out, Render::RenderSection& section, double frame) override
    {
        pointAt(out, section, frame);
    }
};

} // namespace Effect
