#include "effect/filter/PolarFilter.h"

#include <algorithm>
#include <cmath>

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"極座標変換";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"中心幅", 0, 0, 2000, 1),
        Items::number(u"拡大率", 100, 100, 800, 0.01),
        Items::number(u"回転", 0, -3600, 3600, 0.01),
        Items::number(u"渦巻", 0, -8, 8, 0.001),
    };
    return table;
}

enum Item { kInnerWidth, kZoom, kAngle, kSpiral };

struct PolarConstants {
    float rsize;
    float offset;
    float pix;
    float pia;
    float pio;
    float kx;
    float ky;
    float pad;
};

// The shared sampler that mirrors the picture across and is transparent above and below it.
constexpr auto kMirrorAcrossBorderDown = static_cast<FilterPass::Sampler>(4);

} // namespace

struct PolarFilterShaders {
    PolarFilterShaders() { polar.loadEmbedded("polar.frag"); }
    Media::PixelShader polar;
};

std::shared_ptr<PolarFilterShaders> PolarFilter::makeCommonResource()
{
    return std::make_shared<PolarFilterShaders>();
}

PolarFilter::PolarFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"変形", itemTable())
{
}

Media::ResourceBufferPtr PolarFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    constexpr double kPi = 3.141592653589793;
    const double w = input->getWidth(), h = input->getHeight();
    const double e = number(kInnerWidth, section);
    const double rsize = number(kZoom, section) / 100.0 * (w + h) / kPi + e;
    double r = number(kAngle, section);
    while (r < 0)
        r += 360;
    const double pia = number(kSpiral, section) * 2 * kPi / (rsize - e);
    const PolarConstants constants{float(rsize), float(e), float(r * 2 * kPi / 360 + 10.995574287564276), float(pia),
        float(std::min(std::fabs(pia * w * 2.8284271247461903 / (2 * kPi)), w)), float(w / (2 * kPi)),
        float((h + e) / rsize), 0};
    // The circle is centred on the object's position.
    section.state.centreX = 0;
    section.state.centreY = 0;
    const int64_t m = int64_t(std::ceil(2 * rsize));
    auto result = FilterPass::newBuffer(m, m);
    FilterPass::draw(shaders().polar, *result, input.get(), nullptr, constants, FilterPass::Blend::kCopy,
        kMirrorAcrossBorderDown);
    return result;
}

const EffectKind PolarFilter::kind{52, kName, &registerBuiltin<PolarFilter>};

} // namespace Effect
