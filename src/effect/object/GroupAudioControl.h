#pragma once
// Sets volume and balance of the sound of the layers below it.
#include "effect/BuiltinEffect.h"

namespace Effect {

class GroupAudioControl : public BuiltinEffect<GroupAudioControl> {
public:
    GroupAudioControl();
    static const EffectKind kind;

    // Stores the left and right gains of the frame in the scope it opens.
    void controlAudio(Render::RenderSection& section) override;
    EffectItemLayerRange& getLayerRange() override;

    struct Gains {
        float left = 1.0f;
        float right = 1.0f;
    };
    // The gains of a volume in percent and a balance from -100 (left) to 100 (right): the
    // balance takes from the side it turns away from.
    static Gains gains(float volumePercent, float balance);
};

} // namespace Effect
