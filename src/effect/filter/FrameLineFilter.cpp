#include "effect/filter/FrameLineFilter.h"

#include "effect/FileFilters.h"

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

} // namespace

FrameLineFilter::FrameLineFilter()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"装飾", itemTable())
{
}

const EffectKind FrameLineFilter::kind{43, kName, &registerBuiltin<FrameLineFilter>};

} // namespace Effect
