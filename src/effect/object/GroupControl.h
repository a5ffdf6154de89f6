#pragma once
// Moves, turns and zooms the objects of the layers below it as one group.
#include "effect/BuiltinEffect.h"
#include "effect/MoveEffect.h"
#include "render/RowMatrix.h"

namespace Render {
struct ScopeRecord;
}

namespace Effect {

class GroupControl : public BuiltinEffect<GroupControl, MoveEffect> {
public:
    GroupControl();
    static const EffectKind kind;

    // Stores the group's world and view-projection of the frame in the scope it opens.
    void controlVideo(Render::RenderSection& section) override;
    // The section's drawing state moved to the group's position, where its handle stands.
    OutputView getOutputView(Render::RenderSection& section) override;
    EffectItemLayerRange& getLayerRange() override;

    // The group's own transform: rotated about Z, then Y, then X, scaled, then moved.
    static Render::RowMatrix localTransform(float x, float y, float z, float rotationX, float rotationY,
        float rotationZ, float zoomPercent);
    // True when the scope and every group around it leave the screen plane untouched, so
    // the objects inside can keep flat handles.
    static bool isFlat(const Render::ScopeRecord& scope);
};

} // namespace Effect
