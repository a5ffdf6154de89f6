#include "effect/filter/BevelFilter.h"

#include "effect/filter/PixelConstantScope.h"

#include <algorithm>
#include <cmath>

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"凸エッジ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"幅", 4, 0, 100, 1),
        Items::number(u"高さ", 1, 0, 3, 0.01),
        Items::number(u"角度", 45, -3600, 3600, 0.01),
    };
    return table;
}

enum Item { kWidth, kHeight, kAngle };

} // namespace

struct BevelFilterShaders {
    BevelFilterShaders() { bevel.loadEmbedded("bevel.frag"); }
    Media::PixelShader bevel;
};

std::shared_ptr<BevelFilterShaders> BevelFilter::makeCommonResource()
{
    return std::make_shared<BevelFilterShaders>();
}

BevelFilter::BevelFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"装飾", itemTable())
{
}

Media::ResourceBufferPtr BevelFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const int32_t w = int32_t(input->getWidth()), h = int32_t(input->getHeight());
    const int32_t n = std::min({roundedNumber(kWidth, section), w / 2, h / 2});
    if (n <= 0)
        return input;
    const float theta = float(number(kAngle, section)) * FilterPass::kRadian;
    const struct {
        float step[2];
        float depth;
        int32_t sampleNum;
    } constants{{-std::sin(theta), std::cos(theta)}, float(number(kHeight, section) * 0.5 / n), n};
    // The pass writes every pixel.
    auto result = Media::ResourceBuffer::createForFullDraw(uint32_t(w), uint32_t(h));
    // N (1 to 100 by its row) is the shader's fixed loop length.
    PixelConstantScope scope{uint32_t(n)};
    FilterPass::draw(shaders().bevel, *result, input.get(), nullptr, constants);
    return result;
}

const EffectKind BevelFilter::kind{45, kName, &registerBuiltin<BevelFilter>};

} // namespace Effect
