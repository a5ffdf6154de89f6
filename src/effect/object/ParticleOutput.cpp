#include "effect/object/ParticleOutput.h"

#include "effect/MovePosition.h"

#include "effect/ChoiceLists.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"パーティクル出力";

// The position, then the rest, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const std::vector<ItemDecl> table = joinRows(MovePosition::kRows, {
        Items::number(u"出力頻度", 20, 0, 500, 0.1),
        Items::number(u"出力速度", 400, 0, 20000, 0.1),
        Items::number(u"加速度", 0, -20000, 20000, 0.1),
        Items::number(u"出力方向", 0, -3600, 3600, 0.01),
        Items::number(u"拡散角度", 30, 0, 360, 0.01),
        Items::number(u"透過率", 0, 0, 100, 0.01),
        Items::number(u"透過速度", 0, -200, 200, 0.01),
        Items::number(u"拡大率", 100, 0, 10000, 0.001),
        Items::number(u"拡大速度", 0, -1000, 1000, 0.001),
        Items::number(u"回転角", 0, -3600, 3600, 0.01),
        Items::number(u"回転速度", 0, -10, 10, 0.01),
        Items::number(u"重力", 0, -2000, 2000, 0.01),
        Items::number(u"生存時間", 0, 0, 600, 0.1),
        Items::check(u"移動範囲の座標からランダムに出力", false),
        Items::check(u"出力方向の基準を移動方向にする", false),
        Items::check(u"回転角の基準を移動方向にする", false),
        Items::check(u"3Dランダム回転", false),
        Items::select(u"合成モード", &ChoiceLists::blendMode(), 0),
    });
    return table;
}

} // namespace

ParticleOutput::ParticleOutput()
    : BuiltinEffect(kName, kOutput, kVideo, 1, u"", itemTable())
{
}

const EffectDefine* ParticleOutput::getObjectInputEffect() const
{
    const EffectService* registry = EffectService::get();
    return registry ? registry->tryFindEffect(u"図形") : nullptr;
}

const EffectKind ParticleOutput::kind{15, kName, &registerBuiltin<ParticleOutput>};

} // namespace Effect
