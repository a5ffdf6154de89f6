#include "effect/filter/BokehFilter.h"

#include "effect/ChoiceLists.h"
#include "resource/ResourceService.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"レンズブラー";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"範囲", 5, 0, 1000, 1),
        Items::number(u"光の強さ", 32, 0, 60, 0.1),
        Items::select(u"形状", &ChoiceLists::figures(), 1),
        Items::check(u"サイズ固定", false),
    };
    return table;
}

enum Item { kRange, kLight, kFigure, kFixed };

// Kernels up to this width are gathered texel by texel; wider ones over a reduced picture.
constexpr int32_t kDirectWidth = 79;

} // namespace

struct BokehFilterShaders {
    BokehFilterShaders()
    {
        gather.loadEmbedded("bokeh_gather.frag");
        gatherClamped.loadEmbedded("bokeh_gather_clamped.frag");
        reduced.loadEmbedded("bokeh_reduced.frag");
    }
    Media::PixelShader gather, gatherClamped, reduced;
};

std::shared_ptr<BokehFilterShaders> BokehFilter::makeCommonResource()
{
    return std::make_shared<BokehFilterShaders>();
}

BokehFilter::BokehFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"ぼかし", itemTable())
{
}

Media::ResourceBufferPtr BokehFilter::bokehBlur(Media::ResourceBufferPtr input, int32_t figure, int32_t s,
    bool fixedSize) const
{
    if (s <= 0)
        return input;
    const int64_t w = input->getWidth(), h = input->getHeight();
    const int64_t tw = fixedSize ? w : w + 2 * int64_t(s), th = fixedSize ? h : h + 2 * int64_t(s);
    const int32_t e = 2 * s + 1;
    const auto& figures = Resource::ResourceService::Get().figureList();
    struct {
        float offset[2];
        float step[2];
        float ratio[2];
        int32_t sampleNum;
        float pad;
    } constants{};
    BokehFilterShaders& shaders = this->shaders();
    auto target = FilterPass::newBuffer(tw, th);
    if (e <= kDirectWidth) {
        // The background figure is drawn at the "scene" size: the kernel's own.
        auto mask = figures.createMaskImage(figure, e, e, e, e);
        if (!mask)
            return input;
        constants.offset[0] = float(w - e - tw) * 0.5f;
        constants.offset[1] = float(h + e - th) * 0.5f;
        constants.sampleNum = e;
        FilterPass::draw(fixedSize ? shaders.gatherClamped : shaders.gather, *target, input.get(), mask.get(),
            constants);
        return target;
    }
    const int32_t t = e / 80 + 1;
    const int32_t n = (t + e) / t;
    auto mask = figures.createMaskImage(figure, n, n, n, n);
    if (!mask)
        return input;
    auto reduced = FilterPass::reduce(*input, t);
    input.reset();
    const float fw = float(w), fh = float(h), ft = float(t);
    constants.ratio[0] = 1.0f / fw;
    constants.ratio[1] = 1.0f / fh;
    constants.step[0] = ft / fw;
    constants.step[1] = ft / fh;
    constants.offset[0] = (float(w - tw) * 0.5f) / fw - (ft / fw) * float(n - 1) * 0.5f;
    constants.offset[1] = (ft / fh) * float(n + 1) * 0.5f + (float(h - th) * 0.5f) / fh;
    constants.sampleNum = n;
    FilterPass::draw(shaders.reduced, *target, reduced.get(), mask.get(), constants, FilterPass::Blend::kCopy,
        fixedSize ? FilterPass::kLinearClamp : FilterPass::kLinearBorder);
    return target;
}

Media::ResourceBufferPtr BokehFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const float k = 1.0f + 0.15f * float(number(kLight, section));
    auto expanded = FilterPass::newBuffer(input->getWidth(), input->getHeight());
    FilterPass::exponential(*expanded, *input, k);
    input.reset();
    expanded = bokehBlur(std::move(expanded), selected(kFigure), roundedNumber(kRange, section), checked(kFixed));
    auto result = FilterPass::newBuffer(expanded->getWidth(), expanded->getHeight());
    FilterPass::logarithm(*result, *expanded, 1.0f / k);
    return result;
}

const EffectKind BokehFilter::kind{32, kName, &registerBuiltin<BokehFilter>};

} // namespace Effect
