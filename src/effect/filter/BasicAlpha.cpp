#include "effect/filter/BasicAlpha.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"透明度";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"透明度", 0, 0, 100, 0.01),
    };
    return table;
}

enum Item { kTransparency };

} // namespace

BasicAlpha::BasicAlpha()
    : BuiltinFilter(kName, kFilter, kVideo, 1, u"基本効果", itemTable())
{
}

Media::ResourceBufferPtr BasicAlpha::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    section.state.opacity *= float(1.0 - number(kTransparency, section) / 100.0);
    return input;
}

const EffectKind BasicAlpha::kind{75, kName, &registerBuiltin<BasicAlpha>};

} // namespace Effect
