#include "effect/filter/BasicExpand.h"

#include <algorithm>

#include "resource/ResourceService.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"領域拡張";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"上", 0, 0, 4000, 1),
        Items::number(u"下", 0, 0, 4000, 1),
        Items::number(u"左", 0, 0, 4000, 1),
        Items::number(u"右", 0, 0, 4000, 1),
        Items::check(u"塗りつぶし", false),
    };
    return table;
}

enum Item { kTop, kBottom, kLeft, kRight, kRepeat };

// Image shaders 5 and 6: the texel at the pixel plus an offset, transparent or clamped outside.
constexpr size_t kOffsetCopy = 5;
constexpr size_t kClampedOffsetCopy = 6;

} // namespace

BasicExpand::BasicExpand()
    : BuiltinFilter(kName, kFilter, kVideo, 1, u"基本効果", itemTable())
{
}

Media::ResourceBufferPtr BasicExpand::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const int32_t top = roundedNumber(kTop, section), bottom = roundedNumber(kBottom, section);
    const int32_t left = roundedNumber(kLeft, section), right = roundedNumber(kRight, section);
    if (top <= 0 && bottom <= 0 && left <= 0 && right <= 0)
        return input;
    // The copy writes every pixel, the margins included.
    const int64_t width = int64_t(input->getWidth()) + left + right, height = int64_t(input->getHeight()) + top + bottom;
    auto result = Media::ResourceBuffer::createForFullDraw(uint32_t(std::max<int64_t>(width, 0)),
        uint32_t(std::max<int64_t>(height, 0)));
    const struct {
        int32_t offset[2];
        int32_t pad[2];
    } constants{{-left, -top}, {}};
    // The centre stays: unequal margins move the picture against the object's position.
    // Inside, the picture is copied as it is; the shader fills the margins.
    const Media::PixelRect inside{0, 0, int32_t(result->getWidth()), int32_t(result->getHeight())};
    FilterPass::drawAroundCopy(
        Resource::ResourceService::Get().shaders().image(checked(kRepeat) ? kClampedOffsetCopy : kOffsetCopy), *result,
        *input, nullptr, constants, inside, -left, -top);
    return result;
}

const EffectKind BasicExpand::kind{77, kName, &registerBuiltin<BasicExpand>};

} // namespace Effect
