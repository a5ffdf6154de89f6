#include "effect/filter/BasicInvert.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"反転";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::check(u"上下反転", false),
        Items::check(u"左右反転", false),
        Items::check(u"輝度反転", false),
        Items::check(u"色相反転", false),
        Items::check(u"透明度反転", false),
    };
    return table;
}

enum Item { kFlipVertical, kFlipHorizontal, kInvertLuminance, kInvertHue, kInvertAlpha };

} // namespace

struct BasicInvertShaders {
    BasicInvertShaders()
    {
        flip.loadEmbedded("invert_flip.frag");
        colour.loadEmbedded("invert_colour.frag");
        alpha.loadEmbedded("invert_alpha.frag");
    }
    Media::PixelShader flip, colour, alpha;
};

std::shared_ptr<BasicInvertShaders> BasicInvert::makeCommonResource()
{
    return std::make_shared<BasicInvertShaders>();
}

BasicInvert::BasicInvert()
    : FilterEffect(kName, kFilter, kVideo, 1, u"基本効果", itemTable())
{
}

Media::ResourceBufferPtr BasicInvert::process(Media::ResourceBufferPtr input, Render::RenderSection&)
{
    // Each pass draws into a new picture of the same size, which replaces the one before.
    auto pass = [&](Media::PixelShader& shader, const void* constants, uint32_t bytes) {
        auto next = FilterPass::newBuffer(input->getWidth(), input->getHeight());
        FilterPass::draw(shader, *next, input.get(), nullptr, constants, bytes);
        input = std::move(next);
    };
    const bool acrossFlip = checked(kFlipHorizontal), downFlip = checked(kFlipVertical);
    if (acrossFlip || downFlip) {
        const struct {
            int32_t offset[2];
            int32_t step[2];
        } flip{{acrossFlip ? int32_t(input->getWidth()) - 1 : 0, downFlip ? int32_t(input->getHeight()) - 1 : 0},
            {acrossFlip ? -1 : 1, downFlip ? -1 : 1}};
        pass(shaders().flip, &flip, sizeof flip);
    }
    const bool luminance = checked(kInvertLuminance), hue = checked(kInvertHue);
    if (luminance || hue) {
        const struct {
            float offset, step, invert, pad;
        } colour{luminance ? 1.0f : 0.0f, luminance ? -1.0f : 1.0f, hue ? -1.0f : 1.0f, 0};
        pass(shaders().colour, &colour, sizeof colour);
    }
    if (checked(kInvertAlpha))
        pass(shaders().alpha, nullptr, 0);
    return input;
}

const EffectKind BasicInvert::kind{78, kName, &registerBuiltin<BasicInvert>};

} // namespace Effect
