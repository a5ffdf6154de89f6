#include "effect/filter/ResizeFilter.h"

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

} // namespace

ResizeFilter::ResizeFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"変形", itemTable())
{
}

const EffectKind ResizeFilter::kind{54, kName, &registerBuiltin<ResizeFilter>};

} // namespace Effect
