#include "effect/object/TextInput.h"

#include "effect/ChoiceLists.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"テキスト";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"サイズ", 40, 1, 1000, 0.01),
        Items::number(u"字間", 0, -500, 500, 0.01),
        Items::number(u"行間", 0, -500, 500, 0.01),
        Items::notifying(Items::number(u"表示速度", 0, 0, 100, 0.01)),
        Items::font(u"フォント"),
        Items::color(u"文字色", 0xffffff),
        Items::color(u"影・縁色", 0x000000),
        Items::selectButton(u"文字装飾", &ChoiceLists::textDecoration(), 0),
        Items::selectButton(u"文字揃え", &ChoiceLists::textAlignment(), 0),
        Items::checkButton(u"B", false, 0.8f, 0.9f),
        Items::checkButton(u"I", false, 0.9f, 1.0f),
        Items::notifying(Items::text(u"テキスト")),
        Items::notifying(Items::check(u"文字毎に個別オブジェクト", false)),
        Items::check(u"自動スクロール", false),
        Items::check(u"移動座標上に表示", false),
        Items::notifying(Items::check(u"オブジェクトの長さを自動調節", false)),
    };
    return table;
}

} // namespace

TextInput::TextInput()
    : BuiltinEffect(kName, kInput, kVideo, 1, u"", itemTable())
{
}

const EffectKind TextInput::kind{5, kName, &registerBuiltin<TextInput>};

} // namespace Effect
