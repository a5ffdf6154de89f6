#include "effect/filter/FadeFilter.h"

#include "effect/filter/FilterTime.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"フェード";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"イン", 0.5, 0, 10, 0.01),
        Items::number(u"アウト", 0.5, 0, 10, 0.01),
    };
    return table;
}

enum Item { kIn, kOut };

} // namespace

FadeFilter::FadeFilter()
    : BuiltinFilter(kName, kFilter, kVideo, 1, u"切り替え効果", itemTable())
{
}

Media::ResourceBufferPtr FadeFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const FilterTime::Fade fade = FilterTime::objectFade(section, number(kIn, section), number(kOut, section));
    section.state.opacity *= float(fade.gain);
    return input;
}

const EffectKind FadeFilter::kind{63, kName, &registerBuiltin<FadeFilter>};

} // namespace Effect
