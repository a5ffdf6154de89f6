#pragma once
// The glossiness the camera-controlled drawing gives the object.
#include "effect/filter/FilterPass.h"

namespace Effect {

class MaterialSetting : public BuiltinFilter<MaterialSetting> {
public:
    MaterialSetting();
    static const EffectKind kind;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
