#pragma once
// Replaces the colours of the effects before it by exact RGB values: the n-th colour item of
// an effect takes the colour of the n-th of the expanded-colour filters that follow it
// without a break. The filter changes no pixel itself.
#include <array>
#include <cstdint>

#include "effect/filter/FilterPass.h"

namespace Effect {

class ExpandedColorFilter : public BuiltinFilter<ExpandedColorFilter> {
public:
    ExpandedColorFilter();
    static const EffectKind kind;

    // R, G and B at the section's frame, rounded and kept to 0..255.
    std::array<uint8_t, 3> getColor(const Render::RenderSection& section) const;
    // The colour the item shows for the section's current object: the item's own unless an
    // unbroken run of expanded-colour filters after its effect reaches its place.
    static std::array<uint8_t, 3> getItemColor(const Render::RenderSection& section, const EffectItemColor& item);

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection&) { return input; }
};

} // namespace Effect
