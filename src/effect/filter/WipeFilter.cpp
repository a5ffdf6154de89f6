#include "effect/filter/WipeFilter.h"

#include "effect/filter/FilterTime.h"
#include "resource/ResourceService.h"

#include "effect/ChoiceLists.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"ワイプ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"イン", 0.5, 0, 10, 0.01),
        Items::number(u"アウト", 0.5, 0, 10, 0.01),
        Items::number(u"ぼかし", 2, 0, 100, 1),
        Items::select(u"ワイプの種類", &ChoiceLists::transitions(), 0),
        Items::check(u"縦横比固定", true),
        Items::check(u"反転(イン)", false),
        Items::check(u"反転(アウト)", false),
    };
    return table;
}

enum Item { kIn, kOut, kBlur, kKind, kKeepAspect, kInvertIn, kInvertOut };

// The shared blend state that multiplies the destination by one minus the source alpha.
constexpr auto kMultiplyByInverseSourceAlpha = static_cast<FilterPass::Blend>(9);

} // namespace

WipeFilter::WipeFilter()
    : BuiltinFilter(kName, kFilter, kVideo, 1, u"切り替え効果", itemTable())
{
}

Media::ResourceBufferPtr WipeFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const FilterTime::Fade fade = FilterTime::objectFade(section, number(kIn, section), number(kOut, section));
    if (fade.gain == 1.0)
        return input;
    const bool inverted = fade.fadingOut ? checked(kInvertOut) : fade.fadingIn && checked(kInvertIn);
    const auto& entries = Resource::ResourceService::Get().transitionList().entries();
    const int32_t kind = selected(kKind);
    if (kind < 0 || size_t(kind) >= entries.size())
        return input;
    const float progress = float(inverted ? 1.0 - fade.gain : fade.gain);
    auto mask = entries[size_t(kind)].createImage(input->getWidth(), input->getHeight(), progress,
        roundedNumber(kBlur, section), checked(kKeepAspect));
    if (!mask)
        return input;
    // The picture keeps what the mask covers, or with the inverted mask what it leaves.
    FilterPass::copy(*input, *mask,
        inverted ? kMultiplyByInverseSourceAlpha : FilterPass::Blend::kMultiplyBySourceAlpha);
    return input;
}

const EffectKind WipeFilter::kind{64, kName, &registerBuiltin<WipeFilter>};

} // namespace Effect
