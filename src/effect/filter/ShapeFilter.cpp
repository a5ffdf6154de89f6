#include "effect/filter/ShapeFilter.h"

#include "effect/filter/FilterCompute.h"
#include "media/ComputeShader.h"
#include "media/ConstantBufferCommon.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"シャープ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 50, 0, 800, 0.1),
        Items::number(u"範囲", 5, 0, 100, 1),
    };
    return table;
}

enum Item { kLevel, kRange };

// The lines of one compute work group (sharpen_line.glsl).
constexpr uint32_t kLinesPerGroup = 16;

} // namespace

struct ShapeFilterShaders {
    ShapeFilterShaders()
    {
        pass.loadEmbedded("sharpen.frag");
        down.loadEmbedded("sharpen_down.comp");
        across.loadEmbedded("sharpen_across.comp");
    }
    Media::PixelShader pass;
    Media::ComputeShader down, across;
    Media::ConstantBufferCommon constants{32};
};

std::shared_ptr<ShapeFilterShaders> ShapeFilter::makeCommonResource()
{
    return std::make_shared<ShapeFilterShaders>();
}

ShapeFilter::ShapeFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"加工", itemTable())
{
}

Media::ResourceBufferPtr ShapeFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const int32_t r = roundedNumber(kRange, section);
    const float level = float(number(kLevel, section) / 100.0);
    const uint32_t w = input->getWidth(), h = input->getHeight();
    ShapeFilterShaders& s = shaders();
    // Both passes write every pixel.
    auto result = Media::ResourceBuffer::createForFullDraw(w, h);
    if (!result->hasTexture())
        return result;
    if (r <= 0) {
        // Without a radius the blur leaves the picture as it is.
        const struct {
            float level;
            float pad[3];
        } constants{level, {}};
        FilterPass::draw(s.pass, *result, input.get(), input.get(), constants);
        return result;
    }
    // The blur of the general box blur with its edges repeated (so the border is not taken
    // for an edge to sharpen): per axis a pass of r - r / 2 then one of r / 2, down first.
    // Each axis's two passes run as one walk, and the walk across finishes the mask.
    const int32_t r1 = r - r / 2, r2 = r / 2;
    const struct {
        int32_t width, height, range;
        float divide;
        int32_t range2;
        float level;
        float pad[2];
    } constants{int32_t(w), int32_t(h), r1, 1.0f / (float(2 * r1 + 1) * float(2 * r2 + 1)), r2, level, {}};
    auto blurredDown = Media::ResourceBuffer::createForFullDraw(w, h);
    FilterCompute::dispatchLines(s.down, s.constants, &constants, {input.get()}, {blurredDown.get()}, w,
        kLinesPerGroup);
    FilterCompute::dispatchLines(s.across, s.constants, &constants, {blurredDown.get(), input.get()}, {result.get()}, h,
        kLinesPerGroup);
    return result;
}

const EffectKind ShapeFilter::kind{55, kName, &registerBuiltin<ShapeFilter>};

} // namespace Effect
