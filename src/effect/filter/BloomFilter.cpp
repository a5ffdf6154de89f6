#include "effect/filter/BloomFilter.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"発光";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 100, 0, 500, 0.1),
        Items::number(u"拡散", 250, 10, 1000, 1),
        Items::number(u"しきい値", 80, 0, 200, 0.1),
        Items::number(u"拡散速度", 0, 0, 60, 1),
        Items::colorOptional(u"光色", 0x000000),
        Items::check(u"サイズ固定", false),
    };
    return table;
}

} // namespace

BloomFilter::BloomFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"光効果", itemTable())
{
}

const EffectKind BloomFilter::kind{37, kName, &registerBuiltin<BloomFilter>};

} // namespace Effect
