#pragma once
// A copy of what the frame holds so far.
#include "effect/BuiltinEffect.h"

namespace Effect {

class FrameLoad : public BuiltinEffect<FrameLoad> {
public:
    FrameLoad();
    static const EffectKind kind;

    void inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section) override;
};

} // namespace Effect
