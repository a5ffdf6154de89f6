#pragma once
// Motion blur in one direction.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct BlurDirectionShaders;

class BlurDirectionFilter : public FilterEffect<BlurDirectionFilter, BlurDirectionShaders> {
public:
    BlurDirectionFilter();
    static const EffectKind kind;
    static std::shared_ptr<BlurDirectionShaders> makeCommonResource();

    // Smears the picture along angle (degrees; 0 is vertical, 90 horizontal) over range
    // pixels to each side; backward samples reach stepRatio times as far. Not fixed, the
    // picture grows by the blur vector on each side. Range 0 gives a copy. The input is read,
    // not consumed.
    Media::ResourceBufferPtr directionalBlur(Media::ResourceBuffer& input, float range, float angle, float stepRatio,
        bool fixedSize) const;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
