#include "effect/object/WaveImageInput.h"

#include "effect/FileFilters.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"音声波形表示";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"横幅", 800, 10, 4000, 1),
        Items::number(u"高さ", 400, 10, 4000, 1),
        Items::number(u"再生位置", 0, 0, 20000, 0.001),
        Items::notifying(Items::number(u"再生速度", 100, -2000, 2000, 0.01)),
        Items::number(u"音量", 100, 0, 1000, 0.01),
        Items::notifying(Items::file(u"ファイル", &FileFilters::audio(), u"現在のシーンの音声")),
        Items::color(u"波形の色", 0xffffff),
        Items::button(u"波形のプリセット", 0.0f, 0.333f),
        Items::checkButton(u"スペクトラム表示", false, 0.333f, 0.666f),
        Items::checkButton(u"ミラー表示", false, 0.666f, 1.0f),
        Items::integer(u"横解像度", 0, 0, 4000, u"---"),
        Items::integer(u"縦解像度", 0, 0, 4000, u"---"),
        Items::integer(u"横スペース", 0, 0, 100, u"---"),
        Items::integer(u"縦スペース", 0, 0, 100, u"---"),
    };
    return table;
}

} // namespace

WaveImageInput::WaveImageInput()
    : BuiltinEffect(kName, kInput, kVideo, 1, u"カスタムオブジェクト", itemTable())
{
    usePlayRange(2);
}

const EffectKind WaveImageInput::kind{21, kName, &registerBuiltin<WaveImageInput>};

} // namespace Effect
