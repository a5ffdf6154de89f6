#pragma once
// Lens blur: a blur with a kernel in the shape of a figure, in the exponential domain so
// that highlights turn into bright shapes.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Platform {
class Canvas;
}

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

private:
    // The direct gather over the mask (of the kernel's width) into a new tw x th picture:
    // small kernels down the target's columns with every weight, larger ones along its rows
    // by runs and taps; with a light base, the input's colour is taken to the filter's
    // exponential as it is read and the result back by its logarithm. None when the mask is
    // no Bgra8 picture, or has more parts than the row walk holds.
    Media::ResourceBufferPtr walkKernel(Media::ResourceBuffer& input, const Platform::Canvas& mask, int64_t tw,
        int64_t th, bool fixedSize, float lightBase) const;
};

} // namespace Effect
