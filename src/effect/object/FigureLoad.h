#pragma once
// A built-in figure or an SVG figure file, drawn at a size, aspect, line width and colour.
// The particle output draws its copies from this input too.
#include "effect/BuiltinEffect.h"

namespace Effect {

class EffectItemComboFile;

class FigureLoad : public BuiltinEffect<FigureLoad> {
public:
    FigureLoad();
    static const EffectKind kind;

    // The picture's size for a size and an aspect in percent (width narrows above 0,
    // height below), rounded up; 0 x 0 when either side is under one pixel.
    static void figureSize(float size, float aspect, int32_t& width, int32_t& height);

    void inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section) override;
    std::u16string getDisplayName() const override;
    bool onRequest(const EffectRequest& request) override;
    bool acceptsFile(const std::u16string& path) const override;

private:
    EffectItemComboFile& figure() const;
};

} // namespace Effect
