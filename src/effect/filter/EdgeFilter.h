#pragma once
// Replaces the picture by its colour, luminance or alpha edges in one colour.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct EdgeShaders;

class EdgeFilter : public FilterEffect<EdgeFilter, EdgeShaders> {
public:
    EdgeFilter();
    static const EffectKind kind;
    static std::shared_ptr<EdgeShaders> makeCommonResource();

    // Keeps the two edge kinds exclusive: the check turned on turns the other off.
    bool onRequest(const EffectRequest& request) override;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
