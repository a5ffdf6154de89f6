/*
 * Defines the constant tables, filled from initialiser lists and a few small helpers. The objects
 * are built in the order written here and are const, so later code can only read them. Most option
 * lists number their names by position, so inserting or reordering a name changes the meaning of
 * values already stored; a new name belongs at the end. The script tables map names to codes that
 * must stay in step with the blend list and the load-source enumeration.
 */
#include "system/StartupTables.h"

#include <initializer_list>

namespace System::StartupTables {

namespace {

// Names numbered from 0 in the order given.
OptionList numbered(std::initializer_list<const char16_t*> names)
{
    OptionList list;
    int value = 0;
    // The position becomes the key: three names get 0, 1 and 2.
    for (const char16_t* name : names)
        list.emplace(value++, name);
    return list;
}

std::u16string ascii(const std::string& text)
{
    // Widens each char by itself, which is right for ASCII only; here it receives digits from
    // std::to_string.
    return std::u16string(text.begin(), text.end());
}

std::unordered_map<int, std::u16string> buildKeyNames()
{
    // Code 0 has an entry of its own, so looking up "no key" succeeds and gives an empty name.
    std::unordered_map<int, std::u16string> names{
        {0x00, u""},
        {0x08, u"BackSpace"}, {0x09, u"Tab"}, {0x0D, u"Enter"}, {0x20, u"Space"},
        {0x2D, u"Insert"}, {0x2E, u"Delete"}, {0x24, u"Home"}, {0x23, u"End"},
        {0x21, u"PageUp"}, {0x22, u"PageDown"},
        {0x26, u"↑"}, {0x28, u"↓"}, {0x25, u"←"}, {0x27, u"→"},
        {0x6F, u"/ (NumPad)"}, {0x6A, u"* (NumPad)"}, {0x6D, u"- (NumPad)"}, {0x6B, u"+ (NumPad)"},
        {0x6E, u". (NumPad)"},
    };
    // emplace would leave an existing entry unchanged, but the ranges do not meet: letters take
    // 0x41 to 0x5A, digits 0x30 to 0x39, number pad digits 0x60 to 0x69 (just below the pad's
    // operators) and function keys 0x70 to 0x7B.
    for (int i = 0; i < 26; ++i)
        names.emplace(0x41 + i, std::u16string(1, static_cast<char16_t>(u'A' + i)));
    for (int i = 0; i < 10; ++i) {
        const std::u16string digit(1, static_cast<char16_t>(u'0' + i));
        names.emplace(0x30 + i, digit);
        // The suffix keeps the two digit keys apart: i = 3 gives 0x33 "3" and 0x63 "3 (NumPad)".
        names.emplace(0x60 + i, digit + u" (NumPad)");
    }
    // Key names count from 1 while i counts from 0: i = 11 gives 0x7B "F12".
    for (int i = 0; i < 12; ++i)
        names.emplace(0x70 + i, u"F" + ascii(std::to_string(i + 1)));
    return names;
}

} // namespace

const OptionList textDecoration = numbered({
    u"標準文字", u"影付き文字", u"影付き文字(薄)", u"縁取り文字", u"縁取り文字(細)", u"縁取り文字(太)", u"縁取り文字(角)",
});

// Values 0 to 8 are horizontal text, row * 3 + column, so 4 is centred both ways. Values 9 to 17
// are vertical text, 9 + column * 3 + position, with columns counted from the right, so 13 is the
// centre again.
const OptionList textAlignment = numbered({
    u"左寄せ[上]", u"中央揃え[上]", u"右寄せ[上]",
    u"左寄せ[中]", u"中央揃え[中]", u"右寄せ[中]",
    u"左寄せ[下]", u"中央揃え[下]", u"右寄せ[下]",
    u"縦書 上寄[右]", u"縦書 中央[右]", u"縦書 下寄[右]",
    u"縦書 上寄[中]", u"縦書 中央[中]", u"縦書 下寄[中]",
    u"縦書 上寄[左]", u"縦書 中央[左]", u"縦書 下寄[左]",
});

// The 13 names take 0 to 12, the same codes that scriptBlendNames gives to "none" up to "diff"; a
// change of order here must be made there too.
const OptionList blendMode = numbered({
    u"通常", u"加算", u"減算", u"乗算", u"スクリーン", u"オーバーレイ", u"比較(明)", u"比較(暗)",
    u"輝度", u"色差", u"陰影", u"明暗", u"差分",
});

const OptionList flashMode = numbered({u"前方に合成", u"後方に合成", u"光成分のみ"});

const OptionList glowShape = numbered({
    u"通常", u"クロス(4本)", u"クロス(6本)", u"クロス(8本)", u"クロス(10本)", u"クロス(12本)", u"ライン",
});

const OptionList luminanceKeyMode = numbered({
    u"暗い部分を透過", u"明るい部分を透過", u"明暗部分を透過", u"明暗部分を透過(補間無し)",
    u"基準部分を透過", u"基準部分を透過(補間無し)",
});

const OptionList displacementMode = numbered({u"移動変形", u"拡大変形", u"回転変形"});

const OptionList noiseMode = numbered({u"アルファ値と乗算", u"明るさと乗算"});

const OptionList noiseType = numbered({u"Type1", u"Type2", u"Type3", u"Type4", u"Type5", u"Type6"});

const OptionList colorShiftType = numbered({u"赤緑A", u"赤青A", u"緑青A", u"赤緑B", u"赤青B", u"緑青B"});

const OptionList gradationShape = numbered({u"線形", u"円形", u"矩形", u"凸形"});

const OptionList deinterlaceMode = numbered({u"奇数", u"偶数", u"二重化"});

// Value 3, not 1: the stored value is what the camera effect reads.
const OptionList cameraOption{{0, u"標準"}, {3, u"カメラの方を向く"}};

// The function member is empty in each entry. Calling an empty std::function throws
// std::bad_function_call, so a caller must be sure it holds a target. Flags of 0 mean that the
// transition reads none of the flagged items.
const std::vector<SceneChangeDefine> sceneChangeDefineList{
    {u"クロスフェード", {}, 0},
    {u"暗転", {}, 0},
    {u"ホワイトアウト", {}, 0},
    {u"スライス", {}, kSceneChangeReverse | kSceneChangeDivision | kSceneChangeVertical},
    {u"ランダムライン", {}, kSceneChangeDivision | kSceneChangeVertical},
    {u"スライド", {}, kSceneChangeReverse | kSceneChangeAngle},
    {u"押し出し", {}, kSceneChangeReverse | kSceneChangeVertical},
    {u"スワップ", {}, kSceneChangeReverse | kSceneChangeVertical},
    {u"縮小回転", {}, kSceneChangeReverse},
    {u"回転", {}, kSceneChangeReverse | kSceneChangeVertical},
    {u"キューブ回転", {}, kSceneChangeReverse | kSceneChangeVertical},
    {u"放射ブラー", {}, 0},
    {u"ぼかし", {}, 0},
};

// Lookup is by exact, case-sensitive name. The map is unordered, so walking it does not give the
// order written here.
const std::unordered_map<std::string, int> scriptLoadSources{
    {"movie", kLoadMovie}, {"image", kLoadImage}, {"text", kLoadText},
    {"figure", kLoadFigure}, {"plane", kLoadPlane}, {"framebuffer", kLoadFrameBuffer},
    {"tempbuffer", kLoadTempBuffer}, {"layer", kLoadLayer}, {"before", kLoadBefore},
};

// Codes 0 to 12 are the blend-mode option values; 13 to 19 are unused.
const std::unordered_map<std::string, int> scriptBlendNames{
    {"none", 0}, {"add", 1}, {"sub", 2}, {"mul", 3}, {"screen", 4}, {"overlay", 5},
    {"light", 6}, {"dark", 7}, {"brightness", 8}, {"chroma", 9}, {"shadow", 10},
    {"light_dark", 11}, {"diff", 12},
    {"alpha_add", 20}, {"alpha_add2", 21}, {"alpha_max", 22}, {"alpha_sub", 23},
};

// The map is const, so operator[] is not available; use find for codes that may have no name,
// since at throws for them.
const std::unordered_map<int, std::u16string> keyNames = buildKeyNames();

const std::vector<NamedColor> namedColors{
    {{1, 1, 1, 1}, u"white"},
    {{1, 0, 0, 1}, u"red"},
    {{1, 1, 0, 1}, u"yellow"},
    {{0, 1, 0, 1}, u"green"},
    {{0, 1, 1, 1}, u"aqua"},
    {{0, 0, 1, 1}, u"blue"},
    {{1, 0, 1, 1}, u"magenta"},
    {{0, 0, 0, 1}, u"black"},
};

// By the 10000 = one pixel scale, 20 puts 500 frames on a pixel and 100000 gives a frame ten
// pixels. Keep new steps in ascending order.
const std::vector<int> frameZoomSteps{
    20, 30, 40, 50, 75, 100, 150, 200, 300, 400, 500, 750, 1000, 1500, 2000, 3000, 4000, 5000,
    7500, 10000, 15000, 20000, 30000, 40000, 50000, 75000, 100000,
};

const std::vector<std::u16string> aviVideoFormatNames{u"RGB24bit", u"RGBA32bit", u"YUY2"};
const std::vector<std::u16string> aviAudioFormatNames{u"PCM16bit", u"PCM(float)32bit"};

// The numbers follow the member order: Type2 is resolution 200 by 100 with spaces 50 and 50, then
// spectrum and mirror off.
const std::vector<WaveformPreset> waveformPresets{
    {u"Type1", 0, 0, 0, 0, false, false},
    {u"Type2", 200, 100, 50, 50, false, false},
    {u"Type3", 32, 40, 25, 25, true, false},
    {u"Type4", 0, 0, 0, 0, true, false},
    {u"Type5", 40, 40, 80, 0, true, true},
};

const EmptyLayerEntry emptyLayerEntry{-1, 100.0, u""};

} // namespace System::StartupTables
