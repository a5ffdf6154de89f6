#pragma once
// How the camera-controlled drawing turns the object and whether it shows its back.
#include "effect/filter/FilterPass.h"

namespace Effect {

class CameraOption : public BuiltinFilter<CameraOption> {
public:
    CameraOption();
    static const EffectKind kind;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
