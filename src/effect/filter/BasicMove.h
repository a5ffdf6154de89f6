#pragma once
// Moves the object: adds its X, Y and Z to the placement the object's output draws with.
// Its handle is the object's origin where the offset puts it, with one handle per section
// boundary and the path the offset takes the object along.
#include "effect/MoveXYZAnchorEffect.h"
#include "effect/filter/FilterPass.h"

namespace Effect {

class BasicMove : public BuiltinFilter<BasicMove, MoveXYZAnchorEffect> {
public:
    BasicMove();
    static const EffectKind kind;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);

    void addAnchorItems(Render::RenderSection& section, const std::shared_ptr<EffectBase>& self, int32_t width,
        int32_t height) override;
    Anchor::AnchorItem& addAnchorPoint(Anchor::AnchorList& list, const std::shared_ptr<Edit::Object>& object,
        const std::shared_ptr<EffectBase>& effect, int32_t sectionCode, const Anchor::Point3& point,
        const Anchor::Matrix4& matrix, uint32_t flags) override;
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

protected:
    Anchor::Matrix4 pointMatrix(Render::RenderSection& section, const Anchor::Point3& offset) override;
};

} // namespace Effect
