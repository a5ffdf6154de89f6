#include "effect/filter/ColorFilter.h"

#include <cmath>

#include "effect/filter/PixelConstantScope.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"色調補正";

// Bits of the pass's pixel constant.
constexpr uint32_t kYuvBit = 1, kSaturateBit = 2;

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"明るさ", 100, 0, 200, 0.01),
        Items::number(u"コントラスト", 100, 0, 200, 0.01),
        Items::number(u"色相", 0, -3600, 3600, 0.01),
        Items::number(u"輝度", 100, 0, 200, 0.01),
        Items::number(u"彩度", 100, 0, 200, 0.01),
        Items::check(u"飽和する", true),
    };
    return table;
}

enum Item { kBrightness, kContrast, kHue, kLuminance, kChroma, kSaturate };

} // namespace

struct ColorFilterShaders {
    ColorFilterShaders() { correct.loadEmbedded("color_correct.frag"); }
    Media::PixelShader correct;
};

std::shared_ptr<ColorFilterShaders> ColorFilter::makeCommonResource()
{
    return std::make_shared<ColorFilterShaders>();
}

ColorFilter::ColorFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"色調整", itemTable())
{
}

Media::ResourceBufferPtr ColorFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    struct {
        float brightness;
        float contrast;
        float hue;
        float luminance;
        float chroma;
        float hueSin;
        float hueCos;
        float pad;
    } constants{};
    // Contrast pivots on 0.5: 明るさ 100 and コントラスト 100 leave colours as they are.
    constants.contrast = float(number(kContrast, section) / 100.0);
    constants.brightness = (float(number(kBrightness, section) / 100.0) - 1.5f) * constants.contrast + 0.5f;
    constants.hue = float(number(kHue, section)) * FilterPass::kRadian;
    constants.hueSin = std::sin(constants.hue);
    constants.hueCos = std::cos(constants.hue);
    constants.luminance = float(number(kLuminance, section) / 100.0);
    constants.chroma = float(number(kChroma, section) / 100.0);
    // Whether to saturate and whether to turn the colour through YUV are the pass's pixel
    // constant, so the steps left out are not compiled.
    const bool saturate = checked(kSaturate);
    const bool yuv = constants.hue != 0.0f || constants.luminance != 1.0f || constants.chroma != 1.0f;
    PixelConstantScope scope{(yuv ? kYuvBit : 0u) | (saturate ? kSaturateBit : 0u)};
    // The pass writes every pixel.
    auto result = Media::ResourceBuffer::createForFullDraw(input->getWidth(), input->getHeight());
    FilterPass::draw(shaders().correct, *result, input.get(), nullptr, constants);
    return result;
}

const EffectKind ColorFilter::kind{22, kName, &registerBuiltin<ColorFilter>};

} // namespace Effect
