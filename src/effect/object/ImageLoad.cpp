#include "effect/object/ImageLoad.h"

#include "effect/FileFilters.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"画像ファイル";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::notifying(Items::file(u"ファイル", &FileFilters::image())),
        Items::number(u"表示番号", 0, 0, 10000, 1),
        Items::notifying(Items::check(u"連番ファイル", false)),
    };
    return table;
}

} // namespace

ImageLoad::ImageLoad()
    : BuiltinEffect(kName, kInput, kVideo, 1, u"", itemTable())
{
}

const EffectKind ImageLoad::kind{2, kName, &registerBuiltin<ImageLoad>};

} // namespace Effect
