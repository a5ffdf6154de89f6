#pragma once
// Draws the picture at a pixel position without handles or 3-D placement: 1:1 at whole
// pixels whenever nothing scales or turns it, else flat through the matrices, outside any
// group or camera.
#include "effect/BuiltinEffect.h"
#include "effect/object/OutputShaderEffect.h"

namespace Effect {

class SimpleOutput : public BuiltinEffect<SimpleOutput>, public OutputShaderEffect {
public:
    SimpleOutput();
    void outputVideo(Render::RenderSection& section, Media::RenderBuffer& target, Media::ResourceBuffer& image) override;
    OutputView getOutputView(Render::RenderSection& section) override;
    static const EffectKind kind;
};

} // namespace Effect
