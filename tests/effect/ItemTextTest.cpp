// Text forms of the item kinds: exact texts, what reads back, and what is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "EffectTestSupport.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemComboFile.h"
#include "effect/EffectItemData.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemLayerObject.h"
#include "effect/EffectItemMaskSelect.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemString.h"
#include "effect/EffectItemText.h"
#include "effect/EffectItemYUV.h"
#include "effect/MovementBase.h"
#include "system/IniFile.h"
#include "system/Text.h"
#include "../system/FilesTestSupport.h"

using namespace Effect;

TEST(ItemTextTest, NumbersWriteTheirStepExactly)
{
    struct Row {
        double step, minimum, maximum, value;
        const char* text;
    };
    const Row rows[] = {
        {0.01, -100, 100, 12.346, "12.35"},   // stored 1235
        {0.01, -100, 100, 150, "100.00"},     // clamped to the maximum
        {0.1, -100, 100, -0.04, "0.0"},       // round(-0.4) is 0
        {0.01, -100, 100, 0.05, "0.05"},
        {0.01, -100, 100, -1.5, "-1.50"},
        {1, -100, 100, 7, "7"},
        {0.001, -10, 10, -0.007, "-0.007"},
        // Steps that are not a power of ten: units of 1/round(1/step), written so that
        // they read back to the same units.
        {0.25, -10, 10, 0.75, "0.75"},
        {0.3, -10, 10, 1, "1"},               // denominator 3: 1 is 3 units
        {0.3, -10, 10, 0.5, "0.6666666666666666"}, // 0.5 x 3 = 1.5 -> 2 units = 2/3
        {2, -10, 10, 3, "3"},                 // a step above 1 keeps denominator 1
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EffectItemNumber item(nullptr, u"n", 0, row.minimum, row.maximum, row.step);
        item.setValue(0, row.value);
        EXPECT_EQ(item.toString(), row.text);
        EffectItemNumber back(nullptr, u"n", 0, row.minimum, row.maximum, row.step);
        back.fromString(item.toString());
        EXPECT_TRUE(back.equals(item)) << back.values[0] << " vs " << item.values[0];
    }
}

TEST(ItemTextTest, BadStepFallsBackToOne)
{
    FilesTest::LogCatcher log;
    for (double step : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EffectItemNumber item(nullptr, u"n", 5, 0, 10, step);
        EXPECT_EQ(item.denominator, 1);
        EXPECT_EQ(item.toString(), "5");
    }
    EXPECT_EQ(log.of("WARN").size(), 4u);
    // Huge values clamp to 32 bits instead of overflowing.
    EffectItemNumber huge(nullptr, u"n", 1e300, -1e300, 1e300, 1);
    EXPECT_EQ(huge.maximum, 2147483647);
    EXPECT_EQ(huge.minimum, -2147483647 - 1);
}

TEST(ItemTextTest, NumbersWithMovementsRoundTrip)
{
    const char* texts[] = {
        "0,100,直線移動,1",
        "1.5,-2.0,3.0,補間移動,3",
        "0.0,10.0,直線移動(時間制御),0|0.25,0.1,0.25,1",
        "0.0,10.0,20.0,補間移動(時間制御),0|0,0,0.1,0.1,0.5,1,0.1,0",
        "-5.0,5.0,ランダム移動,4|30",
        "0.0,1.0,2.0,瞬間移動,0",
        "100.0,2.0,移動量指定,4",
        "3.0,9.0,再生範囲,0",
        "7.5",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EffectItemNumber item(nullptr, u"n", 0, -1000, 1000, 0.1);
        item.fromString(text);
        std::string expected = text;
        if (expected.find("直線移動,1") != std::string::npos)
            expected = "0.0,100.0,直線移動,1"; // values are written with the item's decimals
        EXPECT_EQ(item.toString(), expected);
    }
    // Two values, movement and flags read back as that item with empty settings and easing.
    EffectItemNumber item(nullptr, u"n", 0, -1000, 1000, 1);
    item.fromString("0,100,直線移動,1");
    EXPECT_EQ(std::u16string(item.movement->name), u"直線移動");
    EXPECT_EQ(item.values, (std::vector<int32_t>{0, 100}));
    EXPECT_EQ(item.flags, 1u);
    EXPECT_TRUE(item.settings.empty());
    EXPECT_TRUE(item.easing.empty());
    // Without a settings part the random movement's settings are filled on reading.
    item.fromString("1,2,ランダム移動,4");
    EXPECT_EQ(item.settings, (std::vector<double>{15}));
    EXPECT_EQ(item.toString(), "1,2,ランダム移動,4|15");
}

TEST(ItemTextTest, NumberTextErrorsKeepTheItem)
{
    EffectItemNumber item(nullptr, u"n", 0, -1000, 1000, 1);
    item.fromString("1,2,3,直線移動,2");
    const auto before = item.clone();
    const struct {
        const char* text;
        bool invalidArgument;
    } bad[] = {
        {"5,直線移動", false},           // "invalid effect parameter."
        {"1,2,無い移動,0", false},       // "not found movement."
        {"1,x,直線移動,0", false},       // x reads as no number
        {"1,2,直線移動,z", true},        // flags not a number
        {"abc", true},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        if (b.invalidArgument)
            EXPECT_THROW(item.fromString(b.text), std::invalid_argument);
        else
            EXPECT_ANY_THROW(item.fromString(b.text));
        EXPECT_TRUE(item.equals(*before));
    }
    try {
        item.fromString("5,直線移動");
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("invalid effect parameter."), std::string::npos);
    }
    // Three values into a two-value movement keep two; one value keeps the resized second.
    item.fromString("1,2,3,再生範囲,0");
    EXPECT_EQ(item.values, (std::vector<int32_t>{1, 2}));
    item.fromString("9,再生範囲,0");
    EXPECT_EQ(item.values, (std::vector<int32_t>{9, 2}));
}

TEST(ItemTextTest, ValueListsFollowKeyPoints)
{
    EffectItemNumber item(nullptr, u"n", 0, -1000, 1000, 1);
    item.setMovement(MovementBase::find(u"直線移動"));
    item.values = {1, 2, 3, 4};
    item.resizeValues(2); // shrinking keeps the end value
    EXPECT_EQ(item.values, (std::vector<int32_t>{1, 4}));
    item.resizeValues(4); // growing copies the last
    EXPECT_EQ(item.values, (std::vector<int32_t>{1, 4, 4, 4}));
    // Choosing the interpolation movement sets accelerate and decelerate.
    item.setMovement(MovementBase::find(u"補間移動"));
    item.syncMovementFlags(2);
    EXPECT_EQ(item.flags, 3u);
    // The random movement forces the whole object (two values) and fills its settings.
    item.setMovement(MovementBase::find(u"ランダム移動"));
    item.syncMovementFlags(2);
    EXPECT_EQ(item.flags, 4u);
    EXPECT_EQ(item.values.size(), 2u);
    EXPECT_EQ(item.settings, (std::vector<double>{15}));
    // Middle points inserted and set from a map of kept values.
    item.setMovement(MovementBase::find(u"直線移動"));
    item.syncMovementFlags(0);
    item.values = {10, 20};
    AnchorValueMap map{{&item, {5.0, 0}}};
    item.setInsertedAnchorValue(0, &map);
    EXPECT_EQ(item.values, (std::vector<int32_t>{10, 5, 20}));
    item.setAnchorValueFromMap(2, nullptr);
    EXPECT_EQ(item.values, (std::vector<int32_t>{10, 5, 0}));
    item.values.clear();
    EXPECT_ANY_THROW(item.setAnchorValueFromMap(0, nullptr));
}

TEST(ItemTextTest, TextEscapes)
{
    EffectItemText text(nullptr, u"t");
    text.text = u"a\\b\r\nc\rd\ne";
    EXPECT_EQ(text.toString(), "a\\\\b\\nc\\nd\\ne");
    text.fromString(text.toString());
    EXPECT_EQ(text.text, u"a\\b\nc\nd\ne");
    text.fromString("x\\ty");
    EXPECT_EQ(text.text, u"x\\ty");
    // A legacy hex dump of UTF-16 units, low byte first, padded with zero units.
    text.fromPloString("410042003000000000000000", u"text", u"", false);
    EXPECT_EQ(text.text, u"AB0");
    // Difference records rebuild the text around their middle part.
    EffectItemText before(nullptr, u"t", u"hello world"), after(nullptr, u"t", u"hello brave world");
    EffectItemText target(nullptr, u"t", u"hello world");
    EffectItemText::reduceToDifference(before, after);
    EXPECT_EQ(after.text, u"brave ");
    target.copyFrom(after);
    EXPECT_EQ(target.text, u"hello brave world");
    target.copyFrom(before);
    EXPECT_EQ(target.text, u"hello world");
}

TEST(ItemTextTest, ColoursAndRefusedColourTexts)
{
    EffectItemColor colour(nullptr, u"c", 0x000000, kItemColor);
    colour.fromString("FF8000");
    EXPECT_EQ(colour.rgb(), 0xff8000u);
    EXPECT_EQ(colour.toString(), "ff8000");
    colour.fromString("");
    EXPECT_TRUE(colour.unspecified);
    EXPECT_EQ(colour.toString(), "");
    colour.fromString(" 0a0b0c ");
    EXPECT_EQ(colour.rgb(), 0x0a0b0cu);
    EXPECT_ANY_THROW(colour.fromString("   "));
    EXPECT_THROW(colour.fromString("fff"), std::invalid_argument);
    EXPECT_THROW(colour.fromString("gg0000"), std::invalid_argument);
    EXPECT_EQ(colour.rgb(), 0x0a0b0cu); // a refused text keeps the colour
    colour.fromLegacyColorString("16744448"); // 0xFF8000
    EXPECT_EQ(colour.rgb(), 0xff8000u);
    colour.fromPloString("1", u"no_color", u"", false);
    EXPECT_TRUE(colour.unspecified);
    // Y 4096, Cb 0, Cr 0 (low byte first): white.
    colour.fromPloString("001000000000", u"color_yc", u"", false);
    EXPECT_EQ(colour.rgb(), 0xffffffu);
    EXPECT_FALSE(colour.unspecified);
    EffectItemColor light(nullptr, u"c", 0, kItemColorOptional), white(nullptr, u"c", 0xffffff, kItemColorOptional);
    EXPECT_TRUE(light.unspecified);
    EXPECT_FALSE(white.unspecified);
}

TEST(ItemTextTest, DataAndYuv)
{
    FilesTest::LogCatcher log;
    EffectItemData data(nullptr, u"d", 4);
    data.fromString("00ff");
    EXPECT_EQ(data.toString(), "00000000");
    data.fromString("0a0b0c0d");
    EXPECT_EQ(data.bytes, (std::vector<uint8_t>{10, 11, 12, 13}));
    data.fromString("0102zz03");
    EXPECT_EQ(data.bytes, (std::vector<uint8_t>{1, 2, 12, 13}));
    EXPECT_EQ(log.of("WARN").size(), 1u);
    EXPECT_ANY_THROW(EffectItemData(nullptr, u"d", 1025));

    EffectItemYUV::setColorSpaceNames({u"BT.601", u"BT.709"});
    EffectItemYUV yuv(nullptr, u"y");
    yuv.range = 1;
    EXPECT_EQ(yuv.toString(), ",1");
    yuv.fromString(",1");
    EXPECT_EQ(yuv.colorSpace, 0);
    EXPECT_EQ(yuv.range, 1);
    yuv.fromString("BT.709,1");
    EXPECT_EQ(yuv.colorSpace, 2);
    EXPECT_EQ(yuv.toString(), "BT.709,1");
    yuv.fromString("自動");
    EXPECT_EQ(yuv.colorSpace, 0);
    EXPECT_EQ(yuv.toString(), "");
    // A range that is no number never raises: the colour space read before it stays, the
    // range is Limited, and the log says what was wrong.
    {
        FilesTest::LogCatcher log;
        EXPECT_NO_THROW(yuv.fromString("BT.709,abc"));
        EXPECT_EQ(yuv.colorSpace, 2);
        EXPECT_EQ(yuv.range, 0);
        EXPECT_EQ(yuv.toString(), "BT.709");
        ASSERT_EQ(log.of("WARN").size(), 1u);
        EXPECT_NE(log.of("WARN")[0].text.find("abc"), std::string::npos);
    }
    EffectItemYUV::setColorSpaceNames({});
}

TEST(ItemTextTest, ChoicesSaveByName)
{
    FilesTest::LogCatcher log;
    EffectItemSelect blend(nullptr, u"合成モード", 4, &EffectItemSelect::blendModeList());
    EXPECT_EQ(blend.toString(), "スクリーン");
    blend.fromString("差分");
    EXPECT_EQ(blend.value, 12);
    EXPECT_THROW(blend.fromString("無い"), std::invalid_argument);
    EXPECT_EQ(blend.value, 12);
    blend.fromPloString("4", u"", u"", false);
    EXPECT_EQ(blend.value, 4);
    blend.fromPloString("99", u"", u"", false);
    EXPECT_EQ(blend.value, 0);
    blend.fromPloString("加算", u"", u"", false);
    EXPECT_EQ(blend.value, 1);
    // A value that left its list writes the first entry, with a warning.
    blend.value = 77;
    EXPECT_EQ(blend.toString(), "通常");
    EXPECT_EQ(log.of("WARN").size(), 1u);
    // A list without entries holds 0 and writes nothing.
    static const EffectItemSelect::SharedList empty;
    EffectItemSelect none(nullptr, u"s", 0, &empty);
    EXPECT_EQ(none.toString(), "");
    EXPECT_THROW(none.fromString("x"), std::invalid_argument);
    // Nor can a legacy number choose from it (found by fuzzing: it stored a choice that
    // could not be read back).
    none.value = 3;
    EXPECT_THROW(none.fromPloString("1", u"", u"", false), std::invalid_argument);
    EXPECT_EQ(none.value, 3);
}

TEST(ItemTextTest, FigureAndMaskSources)
{
    EffectItemFigureSelect::setFigureList(std::make_shared<EffectItemSelect::SharedList>(
        EffectItemSelect::SharedList{{0, u"背景"}, {1, u"円"}, {2, u"四角形"}}));
    EffectItemFigureSelect figure(nullptr, u"図形");
    EXPECT_EQ(figure.toString(), "円");
    figure.fromString("image.png");
    EXPECT_EQ(figure.selected, -1);
    EXPECT_EQ(figure.toString(), "image.png");
    figure.fromString("四角形");
    EXPECT_EQ(figure.selected, 2);
    EXPECT_TRUE(figure.path.empty());

    EffectItemMaskSelect::SceneDirectory scenes;
    std::optional<std::u16string> sceneName = u"Scene 2";
    scenes.nameOf = [&](int32_t id) { return id == 2 ? sceneName : std::nullopt; };
    scenes.idOf = [&](std::u16string_view name) {
        return sceneName && name == *sceneName ? std::optional<int32_t>(2) : std::nullopt;
    };
    EffectItemMaskSelect::setSceneDirectory(scenes);
    EffectItemMaskSelect mask(nullptr, u"マスク");
    mask.figureList = &EffectItemFigureSelect::getFigureList();
    mask.fromString("*ABC");
    EXPECT_EQ(mask.path, u"*ABC");
    EXPECT_EQ(mask.figure, -1);
    mask.fromString("Scene 2");
    EXPECT_EQ(mask.scene, 2);
    EXPECT_EQ(mask.toString(), "Scene 2");
    // The scene deleted: the item writes what reads back as no mask, a buffer without a name.
    sceneName.reset();
    EXPECT_EQ(mask.toString(), "*");
    EffectItemMaskSelect read(nullptr, u"マスク");
    read.fromString(mask.toString());
    EXPECT_EQ(read.figure, -1);
    EXPECT_EQ(read.scene, -1);
    EXPECT_EQ(read.toString(), "*");
    EffectItemMaskSelect::setSceneDirectory({});
    EffectItemFigureSelect::setFigureList(nullptr);

    // A legacy figure number with no list to choose from names nothing: it is refused, not
    // stored as an empty choice that could not be written back (found by fuzzing).
    EffectItemFigureSelect unlisted(nullptr, u"図形");
    const std::string before = unlisted.toString();
    EXPECT_THROW(unlisted.fromPloString("0", u"", u"", false), std::invalid_argument);
    EXPECT_EQ(unlisted.toString(), before);
}

TEST(ItemTextTest, OneLineValuesNeverCarryLineBreaks)
{
    EffectItemString string(nullptr, u"s");
    string.text = u"a\r\nb\nc";
    EXPECT_EQ(string.toString().find_first_of("\r\n"), std::string::npos);
    EffectItemFile file(nullptr, u"f", nullptr);
    file.setFilePath(u"/tmp/a\nb.png");
    EXPECT_EQ(file.toString().find_first_of("\r\n"), std::string::npos);
}

TEST(ItemTextTest, IntegersChecksAndGroups)
{
    EffectItemInteger integer(nullptr, u"i", 3, 0, 1000);
    integer.fromString("5000");
    EXPECT_EQ(integer.value, 5000); // not clamped when read
    EXPECT_THROW(integer.fromString("x"), std::invalid_argument);
    EffectItemCheck check(nullptr, u"c", false);
    check.fromString("2");
    EXPECT_TRUE(check.value);
    EXPECT_EQ(check.toString(), "1");
    EXPECT_THROW(check.fromString(""), std::invalid_argument);
}

// Every kind: written, read into a fresh effect, equal; written again, the same text.
TEST(ItemTextTest, EveryKindRoundTrips)
{
    EffectTest::EveryKind a;
    a.table.number(0).fromString("1.0,2.0,直線移動,1");
    a.table.number(1).fromString("1.0,2.0,直線移動,1");
    a.table.text(7).text = u"line1\nline2\\";
    a.table.string(8).text = u"名前";
    a.table.file(9).path = u"/tmp/x.png";
    a.table.color(10).fromString("123456");
    a.table.color(11).fromString("abcdef");
    a.table.select(12).value = 2;
    a.table.select(13).value = 5;
    a.table.integer(14).value = 77;
    a.table.get<EffectItemYUV>(19).range = 1;
    a.table.get<EffectItemData>(20).bytes = {1, 2, 3, 255};
    a.table.get<EffectItemFigureSelect>(21).fromString("/tmp/f.svg");
    a.table.get<EffectItemMaskSelect>(22).fromString("/tmp/m.png");
    a.table.check(23).value = true;
    a.table.get<EffectItemNumberGroup>(3).grouped = false;
    EffectTest::EveryKind b;
    for (size_t i = 0; i < a.items.size(); ++i) {
        SCOPED_TRACE(a.items[i]->nameUtf8());
        b.items[i]->fromString(a.items[i]->toString());
        EXPECT_TRUE(b.items[i]->equals(*a.items[i]));
        EXPECT_EQ(b.items[i]->toString(), a.items[i]->toString());
        const auto copy = a.items[i]->clone();
        EXPECT_TRUE(copy->equals(*a.items[i]));
        EXPECT_EQ(copy->kind, a.items[i]->kind);
    }
    EXPECT_EQ(a.table.get<EffectItemMaskSelect>(22).lengthCheck, &a.table.check(23));
}

TEST(ItemTextTest, UnavailableDefaultsFallBack)
{
    FilesTest::LogCatcher log;
    EffectItemFontSelect::setFontList(std::make_shared<EffectItemSelect::SharedList>(
                                          EffectItemSelect::SharedList{{0, u"Noto Sans"}, {1, u"Noto Serif"}}),
        1);
    EffectItemFontSelect known(nullptr, u"フォント", u"Noto Sans");
    EXPECT_EQ(known.value, 0);
    EffectItemFontSelect missing(nullptr, u"フォント", u"Not Installed");
    EXPECT_EQ(missing.value, 1); // the configured default font
    EXPECT_EQ(missing.toString(), "Noto Serif");
    EffectItemFontSelect::setFontList(nullptr, 0);
    EffectItemFigureSelect::setFigureList(std::make_shared<EffectItemSelect::SharedList>(
        EffectItemSelect::SharedList{{0, u"背景"}, {1, u"円"}}));
    EffectItemFigureSelect file(nullptr, u"図形", u"/tmp/star.svg");
    EXPECT_EQ(file.selected, -1);
    EXPECT_EQ(file.path, u"/tmp/star.svg");
    EffectItemFigureSelect unknown(nullptr, u"図形", u"星");
    EXPECT_EQ(unknown.selected, 1);
    EffectItemFigureSelect::setFigureList(nullptr);
    EXPECT_EQ(log.of("WARN").size(), 3u);
}

TEST(ItemTextTest, StoredValuesAtTheFrame)
{
    const std::vector<int32_t> middles{30, 60};
    ObjectFrame frame;
    frame.end = 90;
    frame.middles = middles;
    EffectItemNumber item(nullptr, u"n", 0, -100, 100, 1);
    item.setMovement(MovementBase::find(u"直線移動"));
    item.values = {1, 2, 3, 4};
    const struct {
        int32_t frame;
        bool editable;
    } rows[] = {{0, true}, {15, false}, {30, true}, {60, true}, {90, true}};
    for (const auto& row : rows) {
        frame.frame = row.frame;
        EXPECT_EQ(item.isAnchorEditable(frame), row.editable) << row.frame;
    }
    // Two values over three sections: only the ends hold stored values.
    item.values = {1, 4};
    frame.frame = 30;
    EXPECT_FALSE(item.isAnchorEditable(frame));
    frame.frame = 90;
    EXPECT_TRUE(item.isAnchorEditable(frame));
    // The position counted in sections, and the whole object with flag 4.
    EXPECT_EQ(item.getSectionPosition(frame, 45), 1.5);
    item.flags = EffectItemNumber::kWholeObject;
    EXPECT_EQ(item.getSectionPosition(frame, 45), 0.5);
}

TEST(ItemTextTest, TargetLayerFollowsKeyPositionsWithItsMovement)
{
    EffectItemLayerObject layer(nullptr, u"目標レイヤー", 0, 0, 1000, 1);
    layer.fromString("2,5,直線移動,0");
    EXPECT_EQ(layer.toString(), "2,5,直線移動,0");
    EXPECT_EQ(layer.layerOfKey(1), 5);
    layer.prepareTargets();
    layer.setTargetKey(0, 10, 0, -4);
    layer.setTargetKey(1, 30, 100, 4);
    ObjectFrame frame;
    frame.end = 100;
    frame.frame = 25;
    const auto at = layer.targetAt(frame);
    EXPECT_FLOAT_EQ(at[0], 15);
    EXPECT_FLOAT_EQ(at[1], 25);
    EXPECT_FLOAT_EQ(at[2], -2);
    const auto copy = layer.clone();
    EXPECT_NE(dynamic_cast<EffectItemLayerObject*>(copy.get()), nullptr);
    EXPECT_TRUE(copy->equals(layer));
}

// Whatever the step, a stored value survives being written and read back.
TEST(ItemTextTest, NoValueChangesAcrossSaveAndLoad)
{
    for (double step : {1.0, 0.1, 0.01, 0.001, 0.0001, 0.25, 0.3, 0.7, 0.017, 3.0}) {
        EffectItemNumber item(nullptr, u"n", 0, -1e12, 1e12, step);
        item.setMovement(MovementBase::find(u"直線移動"));
        item.values = {std::numeric_limits<int32_t>::min(), -123457, -1, 0, 1, 99999, std::numeric_limits<int32_t>::max()};
        EffectItemNumber back(nullptr, u"n", 0, -1e12, 1e12, step);
        back.fromString(item.toString());
        EXPECT_EQ(back.values, item.values) << "step " << step << ": " << item.toString();
    }
}

// Values valid elsewhere but not in this machine's lists (a font not installed, an SVG
// figure of another figure folder, a scene or figure mask, a colour space of another
// system.conf) come back unchanged; the item draws as its other fields say meanwhile.
TEST(ItemTextTest, UnlistedNamesAreKeptAndWrittenBack)
{
    EffectItemFontSelect::setFontList(std::make_shared<EffectItemSelect::SharedList>(
                                          EffectItemSelect::SharedList{{0, u"Noto Sans"}, {1, u"Noto Serif"}}),
        0);
    EffectItemFigureSelect::setFigureList(std::make_shared<EffectItemSelect::SharedList>(
        EffectItemSelect::SharedList{{0, u"背景"}, {1, u"円"}, {2, u"四角形"}}));
    EffectItemYUV::setColorSpaceNames({u"BT.601", u"BT.709"});
    EffectItemFontSelect font(nullptr, u"フォント");
    EffectItemFigureSelect figure(nullptr, u"図形の種類");
    EffectItemMaskSelect mask(nullptr, u"マスクの種類");
    EffectItemYUV yuv(nullptr, u"YUV");
    struct Row {
        EffectItem& item;
        const char* unlisted;
        const char* listed;
    };
    const Row rows[] = {
        {font, "Not Installed Sans", "Noto Serif"},
        {figure, "雫", "四角形"},
        {mask, "消えた図形", "四角形"},
        {yuv, "BT.2100,1", "BT.709,1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.unlisted);
        const auto fresh = row.item.clone();
        row.item.fromString(row.unlisted);
        EXPECT_EQ(row.item.toString(), row.unlisted);
        const auto copy = row.item.clone();
        EXPECT_TRUE(copy->equals(row.item));
        EXPECT_FALSE(fresh->equals(row.item));
        EXPECT_EQ(copy->toString(), row.unlisted);
        row.item.fromString(row.listed);
        EXPECT_EQ(row.item.toString(), row.listed);
    }
    EXPECT_EQ(font.fontName(), u"Noto Serif");
    font.fromString("Not Installed Sans");
    EXPECT_EQ(font.fontName(), u"Not Installed Sans");
    EXPECT_EQ(font.value, 1);       // drawn with what was selected before
    EXPECT_EQ(figure.selected, 2);
    EffectItemYUV::setColorSpaceNames({});
    EffectItemFigureSelect::setFigureList(nullptr);
    EffectItemFontSelect::setFontList(nullptr, 0);
}

// A value an item cannot read leaves the item as the file's reader made it (the class
// default) with a warning naming the object's section and the item; the next items are
// still read.
TEST(ItemTextTest, UnreadableValuesKeepTheDefaultWithAWarning)
{
    System::IniFile document;
    document.loadMemory("[3.1]\r\n"
                        "X=0,1,直線移動,-1\r\n"   // negative flags would be written as 4294967295
                        "配置=無い\r\n"
                        "図形=\r\n"
                        "マスク=\r\n"
                        "名前=読めた\r\n");
    EffectTest::EveryKind fresh, read;
    FilesTest::LogCatcher log;
    read.loadIniSectionParameter(document.getSection("3.1"));
    const auto warnings = log.of("WARN");
    const char* const keys[] = {"X", "配置", "図形", "マスク"};
    ASSERT_EQ(warnings.size(), std::size(keys));
    for (size_t i = 0; i < std::size(keys); ++i)
        EXPECT_NE(warnings[i].text.find(std::string("section=3.1 key=") + keys[i]), std::string::npos)
            << warnings[i].text;
    for (size_t i = 0; i < read.items.size(); ++i)
        if (read.items[i]->name != u"名前") {
            EXPECT_TRUE(read.items[i]->equals(*fresh.items[i])) << read.items[i]->nameUtf8();
        }
    EXPECT_EQ(read.table.string(8).text, u"読めた");

    // Flags that read back are taken as they are.
    EffectItemNumber number(nullptr, u"n", 0, -100, 100, 1);
    number.fromString("0,1,直線移動,5");
    EXPECT_EQ(number.toString(), "0,1,直線移動,5");
}
