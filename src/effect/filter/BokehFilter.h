#pragma once
// Lens blur: a blur with a kernel in the shape of a figure, in the exponential domain so
// that highlights turn into bright shapes.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct BokehFilterShaders;

class BokehFilter : public FilterEffect<BokehFilter, BokehFilterShaders> {
public:
    BokehFilter();
    static const EffectKind kind;
    static std::shared_ptr<BokehFilterShaders> makeCommonResource();

    // The kernel blur alone: figure (an index of the figure list) of width 2 size + 1 as
    // the kernel; not fixed, the picture grows by size on every side. Size 0 returns the
    // input; otherwise it is consumed.
    Media::ResourceBufferPtr bokehBlur(Media::ResourceBufferPtr input, int32_t figure, int32_t size,
        bool fixedSize) const;

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
