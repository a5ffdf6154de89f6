#pragma once
// An outline that follows the picture's shape, in a colour or a repeated pattern picture.
#include <memory>
#include <string>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct BorderFilterShaders;

class BorderFilter : public FilterEffect<BorderFilter, BorderFilterShaders> {
public:
    BorderFilter();
    static const EffectKind kind;
    static std::shared_ptr<BorderFilterShaders> makeCommonResource();

    // The border alone, (W + 2 size) x (H + 2 size): the input's coverage within size
    // pixels, eased over blur percent of the size. The input is read, not consumed.
    Media::ResourceBufferPtr makeBorder(Media::ResourceBuffer& input, int32_t size, int32_t blur,
        const FilterPass::Color& color, const std::u16string& patternPath) const;

    void preInputVideo(Render::RenderSection& section) override;
    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);

private:
    // The border, and with withObject the input drawn over it (the filter's result).
    Media::ResourceBufferPtr drawBorder(Media::ResourceBuffer& input, int32_t size, int32_t blur,
        const FilterPass::Color& color, const std::u16string& patternPath, bool withObject) const;
};

} // namespace Effect
