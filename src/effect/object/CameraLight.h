#pragma once
// A parallel light under camera control, with an optional shadow.
#include <array>

#include "effect/BuiltinEffect.h"
#include "media/RenderBuffer.h"

namespace Effect {

class CameraLight : public BuiltinEffect<CameraLight> {
public:
    CameraLight();
    static const EffectKind kind;

    // Appends the light and an empty shadow slot to the frame target's lists.
    void preInputVideo(Render::RenderSection& section) override;
    // A change of "影を付ける" refreshes the panes, so "影の範囲" follows it.
    bool onRequest(const EffectRequest& request) override;
    void updateItemStates() override;

    // The unit direction of the light for latitude, longitude and tilt in degrees: (0, 0, -1)
    // turned by Rx(-latitude) Ry(-longitude) Rz(tilt); a zero vector stays zero.
    static std::array<float, 3> direction(float latitude, float longitude, float tilt);
    // The record of a parallel light: brightness in percent, colour 0..1, the shadow switch
    // and the extent of its shadow volume.
    static Media::LightSource makeRecord(const std::array<float, 3>& direction, float brightness,
        const std::array<float, 4>& colour, bool shadow, int32_t range);
};

} // namespace Effect
