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

// The colour pass: premultiplied colour c becomes rows x c + offset x alpha.
struct ColourConstants {
    float rows[3][4];
    float offset;
    float pad[3];
};

// The YUV of the filters' colour maths and back, with Y scaled by step and U, V by invert
// between: one 3 x 3 matrix for the straight colour, which premultiplied colour shares
// (the offset added to Y becomes offset x alpha on every channel, since the way back maps
// Y to grey).
ColourConstants colourInversion(float step, float invert, float offset)
{
    const float toYuv[3][3] = {{0.299f, 0.587f, 0.114f}, {-0.169f, -0.331f, 0.5f}, {0.5f, -0.419f, -0.081f}};
    const float toRgb[3][3] = {{1, 0, 1.402f}, {1, -0.344f, -0.714f}, {1, 1.772f, 0}};
    const float scale[3] = {step, invert, invert};
    ColourConstants c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                c.rows[i][j] += toRgb[i][k] * scale[k] * toYuv[k][j];
    c.offset = offset;
    return c;
}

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
    // Each pass draws every pixel of a new picture of the same size, which replaces the one
    // before.
    auto pass = [&](Media::PixelShader& shader, const void* constants, uint32_t bytes) {
        auto next = Media::ResourceBuffer::createForFullDraw(input->getWidth(), input->getHeight());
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
        const ColourConstants colour = colourInversion(luminance ? -1.0f : 1.0f, hue ? -1.0f : 1.0f, luminance ? 1.0f : 0.0f);
        pass(shaders().colour, &colour, sizeof colour);
    }
    if (checked(kInvertAlpha))
        pass(shaders().alpha, nullptr, 0);
    return input;
}

const EffectKind BasicInvert::kind{78, kName, &registerBuiltin<BasicInvert>};

} // namespace Effect
