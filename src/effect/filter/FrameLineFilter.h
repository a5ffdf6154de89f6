#pragma once
// A rectangular frame around the picture's bounds, in a colour or a repeated pattern.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct FrameLineFilterShaders;

class FrameLineFilter : public FilterEffect<FrameLineFilter, FrameLineFilterShaders> {
public:
    FrameLineFilter();
    static const EffectKind kind;
    static std::shared_ptr<FrameLineFilterShaders> makeCommonResource();

    void preInputVideo(Render::RenderSection& section) override;
    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
