#include "effect/object/ModelLoad.h"

#include "effect/FileFilters.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"モデルファイル";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::file(u"ファイル", &FileFilters::model()),
        Items::check(u"座標系を調整", false),
    };
    return table;
}

} // namespace

ModelLoad::ModelLoad()
    : BuiltinEffect(kName, kInput, kVideo, 1, u"", itemTable())
{
}

const EffectKind ModelLoad::kind{4, kName, &registerBuiltin<ModelLoad>};

} // namespace Effect
