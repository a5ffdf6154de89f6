#pragma once
// The ambient light under camera control.
#include "effect/BuiltinEffect.h"

namespace Effect {

class CameraLightAmbient : public BuiltinEffect<CameraLightAmbient> {
public:
    CameraLightAmbient();
    static const EffectKind kind;

    // Appends the light (type 0, its colour times the brightness) and an empty shadow slot.
    void preInputVideo(Render::RenderSection& section) override;
};

} // namespace Effect
