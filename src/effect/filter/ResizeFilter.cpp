#include "effect/filter/ResizeFilter.h"

#include <algorithm>
#include <cmath>

#include "effect/filter/PixelConstantScope.h"
#include "resource/ResourceService.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"リサイズ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"拡大率", 100, 0, 10000, 0.001),
        Items::number(u"X", 100, 0, 10000, 0.001),
        Items::number(u"Y", 100, 0, 10000, 0.001),
        Items::check(u"補間なし", false),
        Items::check(u"ピクセル数でサイズ指定", false),
    };
    return table;
}

enum Item { kZoom, kX, kY, kNearest, kPixels };

// Image shader 19 (area-average resize).
constexpr size_t kAreaResize = 19;

} // namespace

// Without interpolation each pixel loads its texel: no sampler, so the software device reads
// it in its storage-read form.
struct ResizeFilterShaders {
    ResizeFilterShaders() { nearest.loadEmbedded("resize_nearest.frag"); }
    Media::PixelShader nearest;
};

std::shared_ptr<ResizeFilterShaders> ResizeFilter::makeCommonResource()
{
    return std::make_shared<ResizeFilterShaders>();
}

ResizeFilter::ResizeFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"変形", itemTable())
{
}

Media::ResourceBufferPtr ResizeFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const float z = float(number(kZoom, section)) * 0.01f;
    const float w = float(input->getWidth()), h = float(input->getHeight());
    float sx, sy;
    if (checked(kPixels)) {
        sx = z * float(roundedNumber(kX, section)) / w;
        sy = z * float(roundedNumber(kY, section)) / h;
    } else {
        sx = z * float(number(kX, section)) * 0.01f;
        sy = z * float(number(kY, section)) * 0.01f;
    }
    if (sx == 1.0f && sy == 1.0f)
        return input;
    // A factor or size of nothing draws nothing this frame.
    if (!(sx > 0.0f) || !(sy > 0.0f))
        return nullptr;
    const int64_t width = std::llround(double(w * sx)), height = std::llround(double(h * sy));
    if (width < 1 || height < 1)
        return nullptr;
    auto result = Media::ResourceBuffer::createForFullDraw(uint32_t(width), uint32_t(height));
    // The picture's pixels per pixel of the result, along each axis.
    struct Ratio {
        float inverseRatio[2];
        float pad[2];
    };
    if (checked(kNearest)) {
        // The picture spread over the new size as a whole (the size was rounded): pixel
        // centre x of the result falls on x x W / W' of the picture.
        const Ratio spread{{w / float(width), h / float(height)}, {}};
        FilterPass::draw(shaders().nearest, *result, input.get(), nullptr, spread);
    } else {
        const Ratio constants{{1.0f / sx, 1.0f / sy}, {}};
        // The shader's grid of samples per pixel, as it would work it out, fixed for the draw.
        auto cells = [](float inverse) { return std::min(int32_t(std::abs(inverse) * 0.5f + 1.5f), 16); };
        PixelConstantScope scope(uint32_t(cells(constants.inverseRatio[0]) + 256 * cells(constants.inverseRatio[1])));
        FilterPass::draw(Resource::ResourceService::Get().shaders().image(kAreaResize), *result, input.get(), nullptr,
            constants, FilterPass::Blend::kCopy, FilterPass::kLinearClamp);
    }
    return result;
}

const EffectKind ResizeFilter::kind{54, kName, &registerBuiltin<ResizeFilter>};

} // namespace Effect
