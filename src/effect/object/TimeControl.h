#pragma once
// Remaps the time of the layers below it.
#include "effect/BuiltinEffect.h"

namespace Effect {

class TimeControl : public BuiltinEffect<TimeControl> {
public:
    TimeControl();
    // An untouched time control plays its layers at normal speed: the position runs from
    // 0 at the start to 100 at the end.
    void initDefaults() override;
    // Set the section's frame (and for sound its sample position) to the remapped one; the
    // layers of the scope are then evaluated there.
    void preInputVideo(Render::RenderSection& section) override;
    void preInputAudio(Render::RenderSection& section) override;
    EffectItemLayerRange& getLayerRange() override;
    static const EffectKind kind;

    // The frame, counted from the object's start, at which the position curve is read for
    // a local frame: held for `drop` frames, sped up `repeat` times and wrapped over the
    // object's `length` + 1 frames. Computed in 64 bits so long objects with many repeats
    // do not overflow.
    static int64_t curveFrame(int64_t local, int64_t length, int32_t repeat, int32_t drop);

private:
    double remappedFrame(Render::RenderSection& section, int32_t drop) const;
};

} // namespace Effect
