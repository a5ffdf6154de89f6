#pragma once
// Moves, zooms or turns pixels by the values of a map.
#include <memory>

#include "effect/MoveXYAnchorEffect.h"
#include "effect/filter/FilterPass.h"

namespace Effect {

struct DisplacementFilterShaders;

class DisplacementFilter : public FilterEffect<DisplacementFilter, DisplacementFilterShaders, MoveXYAnchorEffect> {
public:
    DisplacementFilter();
    static const EffectKind kind;
    static std::shared_ptr<DisplacementFilterShaders> makeCommonResource();

    void preInputVideo(Render::RenderSection& section) override;
    // Only the strengths of the chosen deformation mode take input in the settings pane.
    void updateItemStates() override;
    // A changed item redraws the panes that show the effect (the mode shows other items).
    bool onRequest(const EffectRequest& request) override;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
