#include "effect/object/ModelLoad.h"

#include "effect/FileFilters.h"

namespace Effect {

namespace {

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
    : BuiltinEffect(u"モデルファイル", kInput, kVideo, 1, u"", itemTable())
{
}

const EffectKind ModelLoad::kind{4, u"モデルファイル", &registerBuiltin<ModelLoad>};

} // namespace Effect
