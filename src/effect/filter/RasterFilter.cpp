#include "effect/filter/RasterFilter.h"

#include "effect/filter/FilterTime.h"
#include "resource/ResourceService.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"ラスター";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"横幅", 100, 0, 2000, 1),
        Items::number(u"高さ", 100, 0, 2000, 1),
        Items::number(u"周期", 1, -40, 40, 0.01),
        Items::check(u"縦ラスター", false),
        Items::check(u"ランダム振幅", false),
    };
    return table;
}

enum Item { kAmplitude, kWavelength, kCycle, kVertical, kRandom };

struct RasterConstants {
    int32_t type;
    float length;
    float cycle;
    float pi2DivideRange;
    float divideRange;
    float pad[3];
};

} // namespace

struct RasterFilterShaders {
    RasterFilterShaders()
    {
        across.loadEmbedded("raster_h.frag");
        down.loadEmbedded("raster_v.frag");
        randomAcross.loadEmbedded("raster_random_h.frag");
        randomDown.loadEmbedded("raster_random_v.frag");
    }
    Media::PixelShader across, down, randomAcross, randomDown;
};

std::shared_ptr<RasterFilterShaders> RasterFilter::makeCommonResource()
{
    return std::make_shared<RasterFilterShaders>();
}

RasterFilter::RasterFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"変形", itemTable())
{
}

Media::ResourceBufferPtr RasterFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const int32_t d = roundedNumber(kAmplitude, section), e = roundedNumber(kWavelength, section);
    if (d == 0 || e == 0)
        return input;
    const bool vertical = checked(kVertical), random = checked(kRandom);
    const uint32_t w = input->getWidth(), h = input->getHeight();
    // Grown evenly on both sides, so the centre stays.
    auto result = vertical ? FilterPass::newBuffer(w, int64_t(h) + 2 * d) : FilterPass::newBuffer(int64_t(w) + 2 * d, h);
    // The phase is 0 at the middle row (column) at the start whatever the size; the whole
    // wavelengths added keep it positive.
    const uint32_t o = vertical ? w : h;
    const float t = float(FilterTime::sinceStart(section));
    const float cycle = t * float(number(kCycle, section) * e) + float(e) * float(o / uint32_t(e) + 1) - float(o) * 0.5f;
    const RasterConstants constants{random ? 1 : 0, float(d), cycle, 6.2831855f / float(e), 1.0f / float(e), {}};
    auto& s = shaders();
    if (random)
        FilterPass::draw(vertical ? s.randomDown : s.randomAcross, *result, input.get(),
            &Resource::ResourceService::Get().smoothedNoiseImage(), constants);
    else
        FilterPass::draw(vertical ? s.down : s.across, *result, input.get(), nullptr, constants);
    return result;
}

const EffectKind RasterFilter::kind{51, kName, &registerBuiltin<RasterFilter>};

} // namespace Effect
