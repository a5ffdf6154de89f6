#pragma once
// Cuts edges off the picture: a smaller picture of the region inside the four margins,
// kept where it was on screen or re-centred on the object's position. Its four handles sit
// on the middles of the picture's edges and drag the margin of their edge.
#include <array>
#include <cstddef>

#include "effect/AnchorEffectBase.h"
#include "effect/EffectItemNumber.h"
#include "effect/filter/FilterPass.h"

namespace Effect {

class ClipFilter : public BuiltinFilter<ClipFilter, AnchorEffectBase> {
public:
    ClipFilter();
    static const EffectKind kind;

    // A handle: the margin item it drags and its point in object coordinates.
    struct Handle {
        size_t item;
        float x;
        float y;
    };
    // The handles of a picture w x h: 左 at (-w/2, 0), 上 at (0, -h/2), 右 at (w/2, 0), 下 at (0, h/2).
    static std::array<Handle, 4> handles(float width, float height);
    // The key point a handle edits at the section's frame: the last one on the object's last
    // frame, a section's own at its start, and every movable value in between.
    static AnchorTarget handleTarget(const Render::RenderSection& section);
    // A drag of handle i (0 to 3) by (dx, dy) in object coordinates: 左 += dx, 右 -= dx,
    // 上 += dy, 下 -= dy. Whether a value changed.
    bool dragHandle(size_t i, const AnchorTarget& target, double dx, double dy);

    // The four handles over the preview, on the picture of the size given.
    void addAnchorItems(Render::RenderSection& section, const std::shared_ptr<EffectBase>& self, int32_t width,
        int32_t height) override;
    // A drag of a handle moves its margin by the pointer's motion in object coordinates.
    void onAnchorDrag(Anchor::AnchorEvent& event) override;
    // Only a drag concerns the margins; clicks on a handle select no section.
    bool anchorEvent(Anchor::AnchorEvent& event) override;
    // The handles are the edges', not a point's: no current point, boundaries or path.
    void setCurrentAnchor(Render::RenderSection&, const std::shared_ptr<EffectBase>&, int32_t, uint32_t) override {}
    void setSectionAnchor(Render::RenderSection&, const std::shared_ptr<EffectBase>&, int32_t, uint32_t) override {}
    void getAnchorPosition(Anchor::Vector4& out, Render::RenderSection&, double) override { out = {0, 0, 0, 1}; }

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
