/*
 * Draws an outline around a picture by summing its coverage over a disc, coloured by one colour or
 * by a pattern picture. Both process and makeBorder end in drawBorder; they differ in whether the
 * object is laid over the border. drawBorder picks its route by size: small discs are summed in
 * pixel units and take the object in the same pass, larger ones are sampled on a coarser grid and
 * take it in a second pass. The shaders are shared through the common resource, and the pattern is
 * preloaded by the same path that drawBorder asks for.
 */
#include "effect/filter/BorderFilter.h"

#include "effect/EffectItemFile.h"
#include "effect/FileFilters.h"
#include "effect/filter/FilterPattern.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"縁取り";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"サイズ", 5, 0, 500, 1),
        Items::number(u"ぼかし", 5, 0, 100, 1),
        Items::color(u"縁色", 0xffffff),
        Items::file(u"パターン画像", &FileFilters::image()),
    };
    return table;
}

// Indices into itemTable, so the order here must follow its rows.
enum Item { kSize, kBlur, kColor, kPattern };

// Up to this size the disc is summed texel by texel; beyond it, over a reduced picture.
constexpr int32_t kDirectSize = 40;

} // namespace

struct BorderFilterShaders {
    BorderFilterShaders()
    {
        small.loadEmbedded("border_small.frag");
        large.loadEmbedded("border_large.frag");
        smallPattern.loadEmbedded("border_small_pattern.frag");
        largePattern.loadEmbedded("border_large_pattern.frag");
        smallOver.loadEmbedded("border_small_over.frag");
        smallPatternOver.loadEmbedded("border_small_pattern_over.frag");
    }
    Media::PixelShader small, large, smallPattern, largePattern;
    // The small sums with the object drawn over the border in the same pass.
    Media::PixelShader smallOver, smallPatternOver;
};

std::shared_ptr<BorderFilterShaders> BorderFilter::makeCommonResource()
{
    return std::make_shared<BorderFilterShaders>();
}

BorderFilter::BorderFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"装飾", itemTable())
{
}

void BorderFilter::preInputVideo(Render::RenderSection&)
{
    FilterPattern::preload(table.file(kPattern).path);
}

Media::ResourceBufferPtr BorderFilter::makeBorder(Media::ResourceBuffer& input, int32_t a, int32_t b,
    const FilterPass::Color& color, const std::u16string& patternPath) const
{
    return drawBorder(input, a, b, color, patternPath, false);
}

Media::ResourceBufferPtr BorderFilter::drawBorder(Media::ResourceBuffer& input, int32_t a, int32_t b,
    const FilterPass::Color& color, const std::u16string& patternPath, bool withObject) const
{
    auto pattern = FilterPattern::get(patternPath);
    const float w = float(input.getWidth()), h = float(input.getHeight());
    // Every pixel of the border is drawn.
    auto border = Media::ResourceBuffer::createForFullDraw(input.getWidth() + 2 * uint32_t(a),
        input.getHeight() + 2 * uint32_t(a));
    // Sixteen four-byte values, 64 bytes in all: pad fills the last group of four after limit.
    // Both routes fill the same block, but offset is in pixels for the small shaders and in
    // fractions of the picture for the large ones.
    struct {
        float color[4];
        float offset[2];
        float step[2];
        float ratio[2];
        int32_t range;
        float inverseRange;
        float limit;
        float pad[3];
    } constants{{color[0], color[1], color[2], color[3]}, {}, {}, {}, 0, 0, 0, {}};
    BorderFilterShaders& s = shaders();
    if (a <= kDirectSize) {
        // The border starts a pixels left of and above the input, hence the negative offset. The
        // size must be above 0 here, as it is divided by.
        constants.offset[0] = constants.offset[1] = float(-a);
        constants.range = a;
        constants.inverseRange = 1.0f / float(a);
        // The easing width plus one, squared: size 5 and blur 5 give 1.25 and a limit of 1.5625,
        // blur 0 gives 1.
        const float l = float(a) * float(b) / 100.0f + 1.0f;
        constants.limit = l * l;
        Media::PixelShader& shader = withObject ? (pattern ? s.smallPatternOver : s.smallOver)
                                                : (pattern ? s.smallPattern : s.small);
        FilterPass::draw(shader, *border, &input, pattern.get(), constants);
        return border;
    }
    // Larger discs: a grid of o x o linear samples m texels apart, of a picture reduced by m.
    const int32_t m = a / kDirectSize + 1;
    const int32_t o = (a + m) / m;
    const float reach = float(2 * (m - 1) + a);
    constants.ratio[0] = 1.0f / w;
    constants.ratio[1] = 1.0f / h;
    constants.step[0] = reach / (float(o) * w);
    constants.step[1] = reach / (float(o) * h);
    // The margin and o further steps, which together are the reach: for size 100 that is 204
    // pixels, divided by the picture's width or height.
    constants.offset[0] = -float(a) / w - constants.step[0] * float(o);
    constants.offset[1] = -float(a) / h - constants.step[1] * float(o);
    constants.range = o;
    constants.inverseRange = 1.0f / float(o);
    const float l = float(o) * float(b) / 100.0f + 1.0f;
    constants.limit = l * l;
    if (pattern) {
        FilterPass::draw(s.largePattern, *border, &input, pattern.get(), constants, FilterPass::Blend::kCopy,
            FilterPass::kLinearBorder);
    } else {
        // The constants are fractions of the input's size, so they hold for the reduced picture as
        // well.
        auto reduced = FilterPass::reduce(input, m);
        FilterPass::draw(s.large, *border, reduced.get(), nullptr, constants, FilterPass::Blend::kCopy,
            FilterPass::kLinearBorder);
    }
    // The large shaders draw the border alone, so the object follows here, shifted by the border's
    // margin.
    if (withObject)
        FilterPass::offsetCopy(*border, input, -a, -a, FilterPass::Blend::kOver);
    return border;
}

Media::ResourceBufferPtr BorderFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const int32_t a = roundedNumber(kSize, section);
    // The input goes back as it is, which also keeps size 0 away from the divisions in drawBorder.
    if (a <= 0)
        return input;
    FilterPass::Color c;
    color(kColor, section, c);
    return drawBorder(*input, a, roundedNumber(kBlur, section), c, table.file(kPattern).path, true);
}

const EffectKind BorderFilter::kind{42, kName, &registerBuiltin<BorderFilter>};

} // namespace Effect
