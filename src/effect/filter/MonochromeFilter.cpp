#include "effect/filter/MonochromeFilter.h"

#include "effect/filter/ColorMath.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"単色化";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 100, 0, 100, 0.1),
        Items::color(u"色", 0xffffff),
        Items::check(u"輝度を保持する", true),
    };
    return table;
}

enum Item { kLevel, kColor, kKeepLuminance };

} // namespace

struct MonochromeShaders {
    MonochromeShaders() { tint.loadEmbedded("monochrome.frag"); }
    Media::PixelShader tint;
};

std::shared_ptr<MonochromeShaders> MonochromeFilter::makeCommonResource()
{
    return std::make_shared<MonochromeShaders>();
}

MonochromeFilter::MonochromeFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"色調整", itemTable())
{
}

Media::ResourceBufferPtr MonochromeFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const float s = float(number(kLevel, section) / 100.0);
    FilterPass::Color rgb;
    color(kColor, section, rgb);
    const ColorMath::Yuv yuv = ColorMath::toYuv(rgb);
    // Keeping the luminance moves only U and V.
    const struct {
        float level[4];
        float yuv[4];
    } constants{{checked(kKeepLuminance) ? 0.0f : s, s, s, 0.0f}, {yuv.y, yuv.u, yuv.v, 0.0f}};
    // The pass writes every pixel.
    auto result = Media::ResourceBuffer::createForFullDraw(input->getWidth(), input->getHeight());
    FilterPass::draw(shaders().tint, *result, input.get(), nullptr, constants);
    return result;
}

const EffectKind MonochromeFilter::kind{24, kName, &registerBuiltin<MonochromeFilter>};

} // namespace Effect
