#include "effect/object/MovieLoad.h"

#include "effect/FileFilters.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"動画ファイル";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::playPosition(u"再生位置", 0, 0, 100000, 0.001),
        Items::notifying(Items::number(u"再生速度", 100, -2000, 2000, 0.01)),
        Items::notifying(Items::file(u"ファイル", &FileFilters::video())),
        Items::notifying(Items::integer(u"トラック", 0, 0, 0)),
        Items::check(u"ループ再生", false),
        Items::hiddenInteger(u"音声付き", 0),
        Items::yuv(u"YUV"),
    };
    return table;
}

} // namespace

MovieLoad::MovieLoad()
    : BuiltinEffect(kName, kInput, kVideoAudio, 3, u"", itemTable())
{
    usePlayRange(0);
}

const EffectKind MovieLoad::kind{1, kName, &registerBuiltin<MovieLoad>};

} // namespace Effect
