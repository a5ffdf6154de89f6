#include "effect/filter/BasicScale.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"拡大率";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"拡大率", 100, 0, 10000, 0.001),
        Items::number(u"X", 100, 0, 10000, 0.001),
        Items::number(u"Y", 100, 0, 10000, 0.001),
        Items::number(u"Z", 100, 0, 10000, 0.001),
    };
    return table;
}

enum Item { kZoom, kX, kY, kZ };

} // namespace

BasicScale::BasicScale()
    : BuiltinFilter(kName, kFilter, kVideo, 1, u"基本効果", itemTable())
{
}

Media::ResourceBufferPtr BasicScale::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const float zoom = float(number(kZoom, section) / 100.0);
    section.state.scaleX *= zoom * float(number(kX, section) / 100.0);
    section.state.scaleY *= zoom * float(number(kY, section) / 100.0);
    section.state.scaleZ *= zoom * float(number(kZ, section) / 100.0);
    return input;
}

const EffectKind BasicScale::kind{74, kName, &registerBuiltin<BasicScale>};

} // namespace Effect
