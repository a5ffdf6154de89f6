#include "effect/object/VideoOutput.h"

#include "effect/object/BasicOutput.h"

namespace Effect {

namespace {

// The drawing parameters of every output.
std::span<const ItemDecl> itemTable()
{
    static const std::vector<ItemDecl> table = BasicOutput::itemRows();
    return table;
}

} // namespace

VideoOutput::VideoOutput()
    : BuiltinEffect(u"標準描画", kOutput, kVideo, 1, u"", itemTable())
{
}

const EffectKind VideoOutput::kind{11, u"標準描画", &registerBuiltin<VideoOutput>};

} // namespace Effect
