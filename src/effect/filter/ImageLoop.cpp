#include "effect/filter/ImageLoop.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"画像ループ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"横回数", 1, 1, 100, 1),
        Items::number(u"縦回数", 1, 1, 100, 1),
        Items::number(u"オフセットX", 0, -10000, 10000, 0.001),
        Items::number(u"オフセットY", 0, -10000, 10000, 0.001),
        Items::check(u"個別オブジェクト", false),
    };
    return table;
}

} // namespace

ImageLoop::ImageLoop()
    : BuiltinEffect(kName, kFilter, kVideo, 1, u"配置", itemTable())
{
}

const EffectKind ImageLoop::kind{61, kName, &registerBuiltin<ImageLoop>};

} // namespace Effect
