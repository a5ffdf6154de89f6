#pragma once
// Turns the picture into blocks of their mean colour, the grid centred on the picture.
#include <memory>

#include "effect/filter/FilterPass.h"

namespace Effect {

struct MosaicShaders;

class MosaicFilter : public FilterEffect<MosaicFilter, MosaicShaders> {
public:
    MosaicFilter();
    static const EffectKind kind;
    static std::shared_ptr<MosaicShaders> makeCommonResource();

    Media::ResourceBufferPtr process(Media::ResourceBufferPtr input, Render::RenderSection& section);
};

} // namespace Effect
