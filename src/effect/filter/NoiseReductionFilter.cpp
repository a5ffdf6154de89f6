#include "effect/filter/NoiseReductionFilter.h"

#include "effect/filter/PixelConstantScope.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"ノイズ除去";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 100, 0, 100, 0.1),
        Items::number(u"範囲", 2, 1, 8, 1),
        Items::number(u"しきい値", 20, 0, 200, 1),
    };
    return table;
}

enum Item { kLevel, kRange, kLimit };

} // namespace

struct NoiseReductionFilterShaders {
    NoiseReductionFilterShaders() { pass.loadEmbedded("noise_reduction.frag"); }
    Media::PixelShader pass;
};

std::shared_ptr<NoiseReductionFilterShaders> NoiseReductionFilter::makeCommonResource()
{
    return std::make_shared<NoiseReductionFilterShaders>();
}

NoiseReductionFilter::NoiseReductionFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"加工", itemTable())
{
}

Media::ResourceBufferPtr NoiseReductionFilter::process(Media::ResourceBufferPtr input,
    Render::RenderSection& section)
{
    const int32_t r = roundedNumber(kRange, section);
    const float square = float((2 * r + 1) * (2 * r + 1));
    const struct {
        int32_t range;
        float level;
        float limit;
        float pad;
    } constants{r, float(number(kLevel, section) / 100.0) / square, float(number(kLimit, section) / 512.0), 0};
    // The pass writes every pixel.
    auto result = Media::ResourceBuffer::createForFullDraw(input->getWidth(), input->getHeight());
    // r (1 to 8 by its row) is the shader's fixed loop length.
    PixelConstantScope scope{uint32_t(r)};
    FilterPass::draw(shaders().pass, *result, input.get(), nullptr, constants);
    return result;
}

const EffectKind NoiseReductionFilter::kind{56, kName, &registerBuiltin<NoiseReductionFilter>};

} // namespace Effect
