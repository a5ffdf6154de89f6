#include "effect/object/VideoOutput.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"標準描画";

// The drawing parameters of every output.
std::span<const ItemDecl> itemTable()
{
    static const std::vector<ItemDecl> table = BasicOutput::itemRows();
    return table;
}

} // namespace

VideoOutput::VideoOutput()
    : BasicOutput(kName, kVideo, itemTable())
{
}

const EffectKind VideoOutput::kind{11, kName, &registerBuiltin<VideoOutput>};

} // namespace Effect
