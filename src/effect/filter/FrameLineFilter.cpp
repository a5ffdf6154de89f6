#include "effect/filter/FrameLineFilter.h"

#include <algorithm>
#include <cmath>

#include "effect/EffectItemFile.h"
#include "effect/FileFilters.h"
#include "effect/filter/FilterPattern.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"枠線";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"X", 0, -1000, 1000, 1),
        Items::number(u"Y", 0, -1000, 1000, 1),
        Items::number(u"サイズ", 10, 0, 1000, 1),
        Items::number(u"丸み", 0, 0, 1000, 1),
        Items::color(u"枠色", 0xffffff),
        Items::file(u"パターン画像", &FileFilters::image()),
    };
    return table;
}

enum Item { kX, kY, kSize, kRound, kColor, kPattern };

} // namespace

struct FrameLineFilterShaders {
    FrameLineFilterShaders()
    {
        frame.loadEmbedded("frame_line.frag");
        framePattern.loadEmbedded("frame_line_pattern.frag");
    }
    Media::PixelShader frame, framePattern;
};

std::shared_ptr<FrameLineFilterShaders> FrameLineFilter::makeCommonResource()
{
    return std::make_shared<FrameLineFilterShaders>();
}

FrameLineFilter::FrameLineFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"装飾", itemTable())
{
}

void FrameLineFilter::preInputVideo(Render::RenderSection&)
{
    FilterPattern::preload(table.file(kPattern).path);
}

Media::ResourceBufferPtr FrameLineFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const int64_t w = input->getWidth(), h = input->getHeight();
    const int32_t c = roundedNumber(kSize, section), x = roundedNumber(kX, section), y = roundedNumber(kY, section);
    const int64_t fw = w + 2 * (int64_t(x) + c), fh = h + 2 * (int64_t(y) + c);
    // A frame drawn inside out has no picture: the object is not drawn this frame.
    if (fw <= 0 || fh <= 0)
        return nullptr;
    const int64_t radius = std::min({fw / 2, int64_t(roundedNumber(kRound, section)), fh / 2});
    // The colour item's bytes as they are.
    const EffectItemColor& rgb = table.color(kColor);
    const struct {
        float color[4];
        float center[2];
        float offset[2];
        float dist[2];
        float radius;
        float len;
    } constants{{rgb.red / 255.0f, rgb.green / 255.0f, rgb.blue / 255.0f, 1.0f}, {float(fw) * 0.5f, float(fh) * 0.5f},
        {float(w - fw) * 0.5f, float(h - fh) * 0.5f},
        {float(w + 1) * 0.5f + float(x + c), float(h + 1) * 0.5f + float(y + c)}, float(radius), float(c)};
    auto pattern = FilterPattern::get(table.file(kPattern).path);
    // The pass writes every pixel. Inside the line, at least a pixel clear of it and of the
    // rounded corners, it shows the input as it is: that part is copied, one pixel short on
    // every side so that no rounding of the shader's can differ.
    auto frame = FilterPass::newBufferForFullDraw(fw, fh);
    FrameLineFilterShaders& s = shaders();
    const double clear = std::max<double>(c + 1.0, double(radius));
    const double halfX = constants.dist[0] - clear, halfY = constants.dist[1] - clear;
    const double cx = constants.center[0], cy = constants.center[1];
    const Media::PixelRect inside{int32_t(std::ceil(cx - halfX - 0.5)) + 1, int32_t(std::ceil(cy - halfY - 0.5)) + 1,
        int32_t(std::floor(cx + halfX - 0.5)), int32_t(std::floor(cy + halfY - 0.5))};
    FilterPass::drawAroundCopy(pattern ? s.framePattern : s.frame, *frame, *input, pattern.get(), constants, inside,
        int32_t(constants.offset[0]), int32_t(constants.offset[1]));
    return frame;
}

const EffectKind FrameLineFilter::kind{43, kName, &registerBuiltin<FrameLineFilter>};

} // namespace Effect
