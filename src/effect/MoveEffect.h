#pragma once
// Handles for the object itself: its position (X, Y, Z) and its zoom. The object handle
// sits on the drawn picture (or at the object's centre), boundary handles on the key
// points, axis arrows under a camera and the size box on the selected section.
#include "effect/AnchorEffectBase.h"
#include "effect/OutputView.h"

namespace Effect {

class MoveEffect : public AnchorEffectBase {
public:
    using AnchorEffectBase::AnchorEffectBase;

    // Recomputed at every collection: handles at the object's centre, no size handle.
    bool centreMode = false;
    // The effect's own zoom ("拡大率"), edited by the size handle.
    EffectItemNumber* zoomItem = nullptr;

    OutputView getOutputView(Render::RenderSection& section) override;
    void addAnchorItems(Render::RenderSection& section, const std::shared_ptr<EffectBase>& self, int32_t width,
        int32_t height) override;
    void onAnchorDrag(Anchor::AnchorEvent& event) override;
    // The object family places its handles itself.
    void setCurrentAnchor(Render::RenderSection&, const std::shared_ptr<EffectBase>&, int32_t, uint32_t) override;
    void setSectionAnchor(Render::RenderSection&, const std::shared_ptr<EffectBase>&, int32_t, uint32_t) override;
    void getAnchorPosition(Anchor::Vector4& out, Render::RenderSection& section, double frame) override;

private:
    struct Placement {
        Anchor::Point3 position;    // the object's position in its parent's space
        Anchor::Matrix4 parent;     // parent space to the preview (the stored handle matrix)
        Anchor::Matrix4 object;     // the object's own space to the preview
    };
    Placement placementAt(Render::RenderSection& section) const;
    void addObjectHandle(Render::RenderSection& section, const std::shared_ptr<EffectBase>& self, int32_t code,
        const Placement& at, bool rectangle, int32_t width, int32_t height, uint32_t flags);
    void addSelectedSectionHandles(Render::RenderSection& section, const std::shared_ptr<EffectBase>& self,
        const Placement& at, int32_t width, int32_t height);
    bool everyMovementAnchorsAtSections() const;
    EffectItemNumber* sizeItem(const Edit::Object& object, bool& input) const;
    void snap(Anchor::AnchorEvent& event, Anchor::Vector4& moved) const;
};

} // namespace Effect
