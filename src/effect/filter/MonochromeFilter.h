#pragma once
// Turns the picture into shades of one colour.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct MonochromeShaders;

class MonochromeFilter : public FilterEffect<MonochromeFilter, MonochromeShaders> {
public:
    MonochromeFilter();
    static const EffectKind kind;
    static std::shared_ptr<MonochromeShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
