#include "effect/filter/BasicAngle.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"回転";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"X", 0, -3600, 3600, 0.01),
        Items::number(u"Y", 0, -3600, 3600, 0.01),
        Items::number(u"Z", 0, -3600, 3600, 0.01),
    };
    return table;
}

enum Item { kX, kY, kZ };

} // namespace

BasicAngle::BasicAngle()
    : BuiltinFilter(kName, kFilter, kVideo, 1, u"基本効果", itemTable())
{
}

Media::ResourceBufferPtr BasicAngle::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    section.state.rotationX += float(number(kX, section));
    section.state.rotationY += float(number(kY, section));
    section.state.rotationZ += float(number(kZ, section));
    return input;
}

const EffectKind BasicAngle::kind{76, kName, &registerBuiltin<BasicAngle>};

} // namespace Effect
