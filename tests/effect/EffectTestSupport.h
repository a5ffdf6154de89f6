/*
 * Provides two effects whose items come from a static table instead of hand-written members.
 * Construction runs EffectBase first and then hands its items, together with the declarations, to
 * the ItemTable member. Cloning builds a new effect from the same table, so values set on the
 * source do not carry over.
 */
#pragma once
// Small effects declared as item tables, for the framework's tests.
#include <memory>

#include "effect/EffectBase.h"
#include "effect/ItemTable.h"
#include "system/FileName.h"

namespace EffectTest {

// The shape of the blur filter: four items.
class BlurLike : public Effect::EffectBase {
public:
    // 範囲 starts at 5 and may run from 0 to 500.
    static constexpr Effect::ItemDecl kItems[] = {
        Effect::Items::number(u"範囲", 5, 0, 500),
        Effect::Items::number(u"縦横比", 0, -100, 100, 0.01),
        Effect::Items::number(u"光の強さ", 0, 0, 50, 0.1),
        Effect::Items::check(u"サイズ固定", false),
    };
    BlurLike() : EffectBase(u"ぼかし", kFilter, kVideo, 0, u"ぼかし") {}
    std::shared_ptr<Effect::EffectBase> clone() const override { return std::make_shared<BlurLike>(); }
    // Base classes are constructed before members, so items already exists when the table receives
    // it.
    Effect::ItemTable table{items, kItems};
};

// One item of every kind that has a text form.
class EveryKind : public Effect::EffectBase {
public:
    // Static because the declarations below store its address, so the list has to live as long as
    // they do. The 1 given to 配置 selects 中央.
    static inline const Effect::EffectItemSelect::SharedList kAlign{{0, u"左寄せ"}, {1, u"中央"}, {2, u"右寄せ"}};
    // Some start values hold characters that a text form might treat specially: a backslash in
    // テキスト, braces and a comma in スクリプト値.
    static inline const Effect::ItemDecl kItems[] = {
        Effect::Items::number(u"X", 0, -10000, 10000, 0.1),
        Effect::Items::number(u"Y", 0, -10000, 10000, 0.1),
        Effect::Items::number(u"Z", 0, -10000, 10000, 0.1),
        Effect::Items::group(0),
        Effect::Items::check(u"反転", false),
        Effect::Items::checkButton(u"B", true, 0, 0.5f),
        Effect::Items::checkInteger(u"CI", false),
        Effect::Items::text(u"テキスト", u"a\\b"),
        Effect::Items::string(u"名前", u"abc"),
        Effect::Items::file(u"ファイル", &System::FileName::anyFileFilter()),
        Effect::Items::color(u"色", 0xffffff),
        Effect::Items::colorOptional(u"影色", 0),
        Effect::Items::select(u"配置", &kAlign, 1),
        Effect::Items::selectButton(u"合成モード", &Effect::EffectItemSelect::blendModeList(), 0),
        Effect::Items::integer(u"整数", 3, 0, 1000),
        Effect::Items::scene(u"シーン", 0),
        Effect::Items::layerRange(u"対象レイヤー数", 0),
        Effect::Items::hiddenInteger(u"音声付き", 1),
        Effect::Items::button(u"ボタン"),
        Effect::Items::yuv(u"YUV"),
        Effect::Items::data(u"データ", 4),
        Effect::Items::figure(u"図形"),
        Effect::Items::mask(u"マスク", 23),
        Effect::Items::check(u"シーンの長さを合わせる", false),
        Effect::Items::string(u"スクリプト値", u"{1,2}"),
    };
    EveryKind() : EffectBase(u"全種類", kInput, kVideo) {}
    std::shared_ptr<Effect::EffectBase> clone() const override { return std::make_shared<EveryKind>(); }
    Effect::ItemTable table{items, kItems};
};

} // namespace EffectTest
