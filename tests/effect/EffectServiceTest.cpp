/*
 * Checks the registry of effects and movements: how registration numbers, logs and refuses
 * entries, how an entry is found by name, old name, input or dropped file, and what the menus
 * offer. The tests take the registry from start, which fills it; start(false) leaves the built-in
 * effects out. Files that start is meant to pick up, such as aliases, are written to the data
 * folder before it is called. Entries are compared by address where it matters that the very same
 * entry comes back.
 */
#include <algorithm>
#include <set>

#include "effect/RegistrySupport.h"
#include "effect/filter/BlurFilter.h"
#include "effect/filter/BokashiFilter.h"
#include "system/SettingService.h"

namespace {

using RegistryTest::RegistryFolder;

// A kind whose constructor fails, as a broken kind would.
class FailingEffect : public Effect::EffectBase {
public:
    FailingEffect() : EffectBase(u"壊れた効果", kFilter, kVideo)
    {
        // The base constructor has already run with the name, but a throwing constructor leaves no
        // object behind, so registration has no instance to ask for that name. This is why the
        // message expected below shows the class.
        throw std::runtime_error("cannot make it");
    }
    // Never called, since no object of this class can be completed.
    std::shared_ptr<EffectBase> clone() const override { return nullptr; }
};

class Registry : public RegistryFolder {};

TEST_F(Registry, BuiltinsTakeOrdersZeroToEightyNineInTableOrder)
{
    Effect::EffectService& registry = start();
    EXPECT_EQ(registry.movementCount(), 9u);
    EXPECT_EQ(registry.effectCount(), 81u);
    EXPECT_EQ(registry.getRegistrationCounter(), 90);
    // Movements are registered first and take 0 to 8, so the effects run from 9 to 89.
    EXPECT_EQ(registry.findMovement(u"移動無し").getOrder(), 0);
    EXPECT_EQ(registry.findMovement(u"移動量指定").getOrder(), 8);
    EXPECT_EQ(registry.findEffect(u"動画ファイル").getOrder(), 9);
    EXPECT_EQ(registry.findEffect(u"ぼかし").getOrder(), 39);
    EXPECT_EQ(registry.findEffect(u"音量調整").getOrder(), 89);

    // Each record's place is its order after the movements, across both libraries.
    std::set<int32_t> places;
    for (const Effect::EffectKind* kind : RegistryTest::allBuiltins()) {
        places.insert(kind->place);
        // Places start at 1 and orders of effects at 9, hence the 8: place 1 has order 9, and
        // place 81 has order 89.
        EXPECT_EQ(registry.findEffect(kind->name).getOrder(), kind->place + 8) << System::WideToUtf8(kind->name);
    }
    // 81 distinct places whose lowest is 1 and highest is 81 leave no room for a gap or a
    // duplicate.
    EXPECT_EQ(places.size(), 81u);
    EXPECT_EQ(*places.begin(), 1);
    EXPECT_EQ(*places.rbegin(), 81);
}

TEST_F(Registry, KindsCarryTheirHeaders)
{
    Effect::EffectService& registry = start();
    struct Row {
        const char16_t* name;
        uint8_t type, media, objectKind;
        const char16_t* category;
    };
    // Three rows, the camera control, the time control and the scene change, have an objectKind
    // that differs from their media, so a mix-up of the two fields would show.
    const Row rows[] = {
        {u"動画ファイル", 1, 3, 3, u""},
        {u"音声波形表示", 1, 1, 1, u"カスタムオブジェクト"},
        {u"標準描画", 2, 1, 1, u""},
        {u"部分フィルタ", 4, 1, 1, u""},
        {u"カメラ制御", 4, 1, 4, u"オブジェクト制御"},
        {u"時間制御(オブジェクト)", 4, 3, 5, u"オブジェクト制御"},
        {u"シーンチェンジ", 4, 1, 5, u"シーンチェンジ"},
        {u"オフスクリーン描画", 3, 1, 1, u""},
        {u"並行光源(カメラ制御)", 3, 4, 4, u"カメラ制御"},
        {u"材質設定(カメラ制御)", 3, 1, 1, u"カメラ制御"},
        {u"音量フェード", 3, 2, 2, u"音声効果"},
    };
    for (const Row& row : rows) {
        const auto& instance = *registry.findEffect(row.name).getRegisteredInstance();
        SCOPED_TRACE(System::WideToUtf8(row.name));
        EXPECT_EQ(instance.type, row.type);
        EXPECT_EQ(instance.media, row.media);
        EXPECT_EQ(instance.objectKind, row.objectKind);
        // The row holds a character pointer; wrapping both sides in strings compares the text and
        // not addresses.
        EXPECT_EQ(std::u16string(instance.category), row.category);
    }
}

TEST_F(Registry, RegistrationLogsEveryKindOnceAndShowsNoError)
{
    // The catcher has to exist before start, because registration writes its lines during that
    // call.
    FilesTest::LogCatcher log;
    start();
    EXPECT_TRUE(log.of("ERROR").empty());
    size_t effects = 0, movements = 0;
    for (const auto& line : log.of("INFO")) {
        // rfind with position 0 matches at the start of the line only, and the comparison adds 1
        // or 0 to the count.
        effects += line.text.rfind("register effect [", 0) == 0;
        movements += line.text.rfind("register movement [", 0) == 0;
    }
    EXPECT_EQ(effects, 81u);
    EXPECT_EQ(movements, 9u);
}

TEST_F(Registry, DuplicateNameShowsTheErrorAndKeepsTheFirstButUsesUpANumber)
{
    Effect::EffectService& registry = start();
    Effect::EffectDefine& first = registry.findEffect(u"ぼかし");
    FilesTest::LogCatcher log;
    // The name is taken, so null comes back. The number is spent all the same: the counter goes
    // from 90 to 91, and later entries are numbered after the gap.
    EXPECT_EQ(registry.registerEffect<Effect::BokashiFilter>(), nullptr);
    ASSERT_EQ(log.of("ERROR").size(), 1u);
    EXPECT_EQ(log.of("ERROR")[0].text,
        "show error dialog.\nFailed to register effect. [ぼかし]\n\nDuplicate effects with the same key exist.");
    // The same address as before the attempt shows that the entry was neither replaced nor moved,
    // so references held by callers stay good.
    EXPECT_EQ(&registry.findEffect(u"ぼかし"), &first);
    EXPECT_EQ(registry.getRegistrationCounter(), 91);
}

TEST_F(Registry, FailingConstructorShowsTheClassAndUsesNoNumber)
{
    Effect::EffectService& registry = start(false);
    FilesTest::LogCatcher log;
    EXPECT_EQ(registry.registerEffect<FailingEffect>(), nullptr);
    ASSERT_EQ(log.of("ERROR").size(), 1u);
    EXPECT_NE(log.of("ERROR")[0].text.find("Failed to register effect. [class (anonymous namespace)::FailingEffect]\n\n"
                                           "cannot make it"),
        std::string::npos)
        << log.of("ERROR")[0].text;
    // The nine movements took 0 to 8, and the failed constructor used nothing, so the next number
    // is still 9. A duplicate name, in contrast, does cost a number.
    EXPECT_EQ(registry.getRegistrationCounter(), 9);
    EXPECT_EQ(registry.tryFindEffect(u"壊れた効果"), nullptr);
}

TEST_F(Registry, LookupsByNameAndTheirFailures)
{
    Effect::EffectService& registry = start();
    try {
        registry.findEffect(u"無い効果");
        // FAIL records the failure and returns from the test, so the handler below deals only with
        // what the lookup threw.
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("not found effect."), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("無い効果"), std::string::npos);
    }
    EXPECT_THROW(registry.findMovement(u"無い移動"), std::exception);
    // Unlike findEffect, createEffect answers an unknown name with null, so its callers have to
    // check the result.
    EXPECT_EQ(registry.createEffect(u"無い効果"), nullptr);

    auto made = registry.createEffect(u"ぼかし");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(registry.findEffect(u"ぼかし").isDefineOf(*made));
    EXPECT_FALSE(registry.findEffect(u"グロー").isDefineOf(*made));
    // createEffect hands out a separate instance; editing it must not reach the registered one.
    EXPECT_NE(made.get(), registry.findEffect(u"ぼかし").getRegisteredInstance().get());

    EXPECT_NE(registry.getDefaultEffect<Effect::BokashiFilter>(u"ぼかし"), nullptr);
    EXPECT_NE(registry.getDefaultEffect<Effect::BlurFilter>(u"放射ブラー"), nullptr);
    try {
        // The entry ぼかし exists but holds a BokashiFilter. A wrong type counts as not found, and
        // the message names the class that was asked for.
        registry.getDefaultEffect<Effect::BlurFilter>(u"ぼかし");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("default effect not found"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("class Effect::BlurFilter"), std::string::npos);
    }
}

TEST_F(Registry, LegacyNamesGoThroughTheOldScriptTable)
{
    // The user's effect.conf is read first; the installation's fills the rest.
    FilesTest::writeBytes(data + "/effect.conf", "[OldScript]\nぼかし(旧)=ぼかし\n");
    Setting::SettingService::Sources sources{FilesTest::wide(data), FilesTest::wide(TARVOK2_ASSET_DIR), 96};
    System::ServiceHolder<Setting::SettingService> settings(sources);
    Effect::EffectService& registry = start();
    // The old name from the user's table leads to the current entry itself, not to a copy under
    // another name.
    EXPECT_EQ(&registry.findEffectByLegacyName(u"ぼかし(旧)"), &registry.findEffect(u"ぼかし"));
    EXPECT_EQ(&registry.findEffectByLegacyName(u"グロー"), &registry.findEffect(u"グロー"));
    EXPECT_THROW(registry.findEffectByLegacyName(u"どこにも無い"), std::exception);
    // The settings are local to this test body and end with it, before the fixture is torn down.
    // Stopping here lets the registry go while they still exist.
    stop();
}

TEST_F(Registry, OutputEffectFollowsTheInputMedia)
{
    Effect::EffectService& registry = start();
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"画像ファイル", u"標準描画"},
        {u"フレームバッファ", u"基本出力"},
        {u"動画ファイル", u"映像再生"},
        {u"音声ファイル", u"音声再生"},
        {u"シーン", u"映像再生"},
    };
    for (const auto& [input, output] : cases)
        EXPECT_EQ(registry.getOutputEffect(registry.findEffect(input)).getName(), output);
    // This camera filter has no output to go with it; the lookup throws instead of picking a
    // fallback.
    EXPECT_THROW(registry.getOutputEffect(registry.findEffect(u"並行光源(カメラ制御)")), std::exception);
}

// The menus offer exactly what the chain editor accepts.
TEST_F(Registry, MenusFilterWithTheChainRule)
{
    Effect::EffectService& registry = start();
    // The set drops the order of the list, so the check of the sorting further down works on the
    // list itself.
    auto names = [](const std::vector<Effect::EffectMenuDefine*>& list) {
        std::set<std::u16string> out;
        for (auto* entry : list)
            out.insert(entry->getName());
        return out;
    };
    const auto videoFilters = names(registry.getEffectList(Effect::EffectService::kFilterMenu, 1, 1));
    // One filter fits and three entries drop out for different reasons: 音量調整 works on sound,
    // 並行光源(カメラ制御) belongs to the camera media 4, and 動画ファイル is an input and no filter.
    EXPECT_TRUE(videoFilters.count(u"ぼかし"));
    EXPECT_FALSE(videoFilters.count(u"音量調整"));
    EXPECT_FALSE(videoFilters.count(u"並行光源(カメラ制御)"));
    EXPECT_FALSE(videoFilters.count(u"動画ファイル"));

    const auto cameraOnly = registry.getEffectList(0, 4, 0);
    // The loop below would pass over an empty list without checking anything, so the test ends
    // here if nothing was found.
    ASSERT_FALSE(cameraOnly.empty());
    for (auto* entry : cameraOnly)
        EXPECT_EQ(entry->getMedia(), 4);
    // Scene changes and time control take no filter at all.
    EXPECT_TRUE(registry.getEffectList(Effect::EffectService::kFilterMenu, 5, 0).empty());

    const auto objects = registry.getEffectList(Effect::EffectService::kObjectMenu, 0, 0);
    EXPECT_TRUE(std::is_sorted(objects.begin(), objects.end(),
        [](auto* a, auto* b) { return a->getOrder() < b->getOrder(); }));
    // 動画ファイル has order 9, the lowest among the built-in effects, and so leads the sorted list.
    EXPECT_EQ(objects.front()->getName(), u"動画ファイル");
    EXPECT_TRUE(names(objects).count(u"シーンチェンジ"));
    // The particle output brings its own input, so it starts objects too.
    EXPECT_TRUE(names(objects).count(u"パーティクル出力"));
    EXPECT_FALSE(names(objects).count(u"標準描画"));
    EXPECT_FALSE(names(objects).count(u"ぼかし"));

    // "再生範囲" is offered only when asked for.
    for (auto* movement : registry.getMovementList())
        EXPECT_NE(movement->getName(), u"再生範囲");
}

TEST_F(Registry, AliasesAreEntriesWhoseMediaIsReadLazily)
{
    std::filesystem::create_directories(dataPath("Alias"));
    FilesTest::writeBytes(dataPath("Alias/文字.object"), "[Effect.0]\r\neffect.name=テキスト\r\n");
    FilesTest::writeBytes(dataPath("Alias/音.effect"), "[Effect.0]\r\neffect.name=音量調整\r\n");
    // The extension is matched by case: this file becomes no alias and raises no error either,
    // which the counts of one error and two aliases below confirm.
    FilesTest::writeBytes(dataPath("Alias/大文字.OBJECT"), "[Effect.0]\r\neffect.name=テキスト\r\n");
    // A name that cannot stand in a section name is refused, and the rest goes on.
    FilesTest::writeBytes(dataPath("Alias/a\tb.object"), "[Effect.0]\r\neffect.name=テキスト\r\n");
    FilesTest::LogCatcher log;
    Effect::EffectService& registry = start();
    ASSERT_EQ(log.of("ERROR").size(), 1u);
    EXPECT_EQ(log.of("ERROR")[0].text.rfind("show error dialog.\nFailed to register alias. [a\tb]\n\n", 0), 0u);
    ASSERT_EQ(registry.getAliases().size(), 2u);
    Effect::AliasDefine& object = *registry.getAliases()[0];
    Effect::AliasDefine& effect = *registry.getAliases()[1];
    EXPECT_EQ(object.getName(), u"文字");
    EXPECT_EQ(object.getOrder(), 91); // the refused "a\tb" used up 90
    // The section carries the alias kind before the name, so an alias called like a built-in
    // effect does not share the section Effect. plus that name.
    EXPECT_EQ(object.getSection(), "Effect.object.文字");
    // The media is not written in the alias; it comes from the effect its file names, here 音量調整,
    // which handles sound.
    EXPECT_EQ(effect.getMedia(), 2);

    // The audio alias is a filter for sound only.
    auto filterNames = [&](uint8_t media) {
        std::set<std::u16string> out;
        for (auto* entry : registry.getEffectList(Effect::EffectService::kFilterMenu, media, media))
            out.insert(entry->getName());
        return out;
    };
    EXPECT_TRUE(filterNames(2).count(u"音"));
    EXPECT_FALSE(filterNames(1).count(u"音"));

    // A deleted file leaves media 0 and is tried again.
    std::filesystem::remove(dataPath("Alias/文字.object"));
    // A media of 1 kept from an earlier read would show here instead of 0, so the filter lists
    // above must not have stored one for this object alias.
    EXPECT_EQ(object.getMedia(), 0);
    FilesTest::writeBytes(dataPath("Alias/文字.object"), "[Effect.0]\r\neffect.name=テキスト\r\n");
    // The 0 was not kept as an answer: once the file is back, the same entry reads it and reports
    // 1 without a restart.
    EXPECT_EQ(object.getMedia(), 1);

    // An alias is addressed by its file path here, whereas built-in entries are found by name.
    registry.setAliasLabel(effect.getFilePath(), u"私の\\音");
    registry.findEffect(u"ぼかし").setMenuLabel(u"ぼかし系");
    registry.findEffect(u"グロー").setMenuLabel(u"ぼかし系");
    const auto labels = registry.getEffectLabels();
    // Three entries carry a label, but two of them share ぼかし系, so the list holds each text once.
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(*labels[0], u"ぼかし系");
    EXPECT_EQ(*labels[1], u"私の\\音");
}

// An alias in a folder below the alias folder is filed in the menus under that folder; a
// folder whose name no menu folder may carry, or one too deep, is not looked into.
TEST_F(Registry, AliasesInFoldersAreFiledUnderTheirFolder)
{
    const std::string text = "[Effect.0]\r\neffect.name=テキスト\r\n";
    // x/y is two levels deep and accepted. a.b is turned away for its name, and the chain of nine
    // folders for its depth.
    for (const char* folder : {"Alias/x/y", "Alias/a.b", "Alias/1/2/3/4/5/6/7/8/9"})
        std::filesystem::create_directories(dataPath(folder));
    FilesTest::writeBytes(dataPath("Alias/top.object"), text);
    FilesTest::writeBytes(dataPath("Alias/x/y/深い.object"), text);
    FilesTest::writeBytes(dataPath("Alias/x/top.object"), text);
    FilesTest::writeBytes(dataPath("Alias/a.b/hidden.object"), text);
    FilesTest::writeBytes(dataPath("Alias/1/2/3/4/5/6/7/8/9/deepest.object"), text);
    Effect::EffectService& registry = start();
    std::vector<std::string> filed;
    // Builds one line per alias: label, name, section and path, with the data folder cut off the
    // front so that the text does not depend on where the test runs.
    for (const auto& alias : registry.getAliases())
        filed.push_back(System::WideToUtf8(alias->getMenuLabel() + u"|" + alias->getName()) + "|"
            + alias->getSection() + "|" + System::WideToUtf8(alias->getFilePath()).substr(data.size()));
    // Comparing whole vectors also fixes the order and shows that the two refused folders added
    // nothing. Both files named top are kept, because the folder is part of the section:
    // Alias/x/top.object has the label x, the name top and the section Effect.object.x\top.
    EXPECT_EQ(filed, (std::vector<std::string>{"|top|Effect.object.top|/Alias/top.object",
                         "x|top|Effect.object.x\\top|/Alias/x/top.object",
                         "x\\y|深い|Effect.object.x\\y\\深い|/Alias/x/y/深い.object"}));
    EXPECT_EQ(registry.getAliases()[2]->getMedia(), 1);
}

TEST_F(Registry, DroppedFilesChooseTheirInputEffect)
{
    Effect::EffectService& registry = start();
    EXPECT_EQ(std::u16string(registry.getInputEffectName(u"/x/メモ.TXT")), u"テキスト");
    EXPECT_TRUE(registry.isObjectFile(u"/x/メモ.TXT"));
    // No media readers are set yet, so a sound file is not recognised; text files are known
    // without them, in any case of the extension.
    EXPECT_EQ(registry.getInputEffectName(u"/x/clip.wav"), nullptr);
    EXPECT_FALSE(registry.isObjectFile(u"/x/clip.wav"));

    struct Case {
        Effect::EffectService::MediaProbe probe;
        const char16_t* expected;
    };
    // With the first two flags true and the third false, the number decides: 100 gives 動画ファイル, 1
    // gives 画像ファイル. With the third flag true, a number of 1 or 0 gives 音声ファイル. If the second and
    // third are both false, no effect is chosen, even when the first is true.
    const Case cases[] = {
        {{true, true, false, 100}, u"動画ファイル"},
        {{true, true, false, 1}, u"画像ファイル"},
        {{true, true, true, 1}, u"音声ファイル"},
        {{true, false, true, 0}, u"音声ファイル"},
        {{true, false, false, 0}, nullptr},
        {{false, false, false, 0}, nullptr},
    };
    for (const Case& c : cases) {
        registry.setMediaReaders({[&](const std::u16string&) { return c.probe; },
            [](const std::u16string& extension) { return extension == u"wav"; }});
        const char16_t* name = registry.getInputEffectName(u"/x/media.bin");
        // A string cannot be built from a null pointer, so "-" stands for no effect on both sides.
        EXPECT_EQ(name ? std::u16string(name) : u"-", c.expected ? std::u16string(c.expected) : u"-");
    }
    // The readers of the last round are still set and compare with lower-case wav, so the
    // extension has to be lowered before they are asked.
    EXPECT_TRUE(registry.isObjectFile(u"/x/clip.WAV"));

    // A figure or a model only when its loader reads it; a broken one is left to the media
    // readers, which here open nothing.
    registry.setMediaReaders({[](const std::u16string&) { return Effect::EffectService::MediaProbe{}; },
        [](const std::u16string&) { return false; }});
    FilesTest::writeBytes(dataPath("good.svg"),
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><rect width=\"4\" height=\"4\"/></svg>");
    FilesTest::writeBytes(dataPath("bad.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect");
    FilesTest::writeBytes(dataPath("good.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n");
    // The face refers to three vertices, but the file defines none.
    FilesTest::writeBytes(dataPath("bad.obj"), "f 1 2 3\n");
    const std::pair<const char*, const char16_t*> files[] = {
        {"good.svg", u"図形"}, {"bad.svg", nullptr}, {"good.obj", u"モデルファイル"}, {"bad.obj", nullptr}};
    for (const auto& [file, expected] : files) {
        const char16_t* name = registry.getInputEffectName(FilesTest::wide(dataPath(file)));
        EXPECT_EQ(name ? std::u16string(name) : u"-", expected ? std::u16string(expected) : u"-") << file;
        // True for the broken files as well: isObjectFile does not depend on the loader, while
        // getInputEffectName does. A file can thus be accepted here and still get no input effect.
        EXPECT_TRUE(registry.isObjectFile(FilesTest::wide(dataPath(file)))) << file;
    }
}

} // namespace
