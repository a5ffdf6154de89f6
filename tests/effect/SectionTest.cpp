// The parameter section of an effect: written lines, reading back, bad values, legacy form.
#include <gtest/gtest.h>

#include <filesystem>

#include "../system/FilesTestSupport.h"
#include "EffectTestSupport.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemText.h"
#include "effect/SharedResourceEffect.h"
#include "system/IniFile.h"
#include "system/SettingService.h"
#include "system/Text.h"

using namespace Effect;

namespace {

// Writes the effect into a document in memory and lists the section as "key=value" lines in the
// order of its key map. The expected texts therefore check the order of the lines as well as their
// values. The section header is not part of the result.
std::string writeSection(const EffectBase& effect)
{
    System::IniFile document;
    effect.writeIniSection(document, "Effect.0");
    std::string text;
    for (const auto& [key, value] : document.getSection("Effect.0").keyMap())
        text += key + "=" + value.text + "\n";
    return text;
}

} // namespace

TEST(SectionTest, FreshBlurWritesTheSpecifiedLines)
{
    EffectTest::BlurLike blur;
    // Each number is written with its own count of decimals: 5, 0.00 and 0.0. The disable and lock
    // lines do not appear while those flags are off; the next test shows them when they are on.
    EXPECT_EQ(writeSection(blur), "effect.name=ぼかし\n範囲=5\n縦横比=0.00\n光の強さ=0.0\nサイズ固定=0\n");
}

TEST(SectionTest, FileWriterProducesCrLfLines)
{
    const std::string folder = FilesTest::makeTempFolder();
    const std::u16string path = System::Utf8ToWide(folder + "/a.effect");
    EffectTest::BlurLike blur;
    blur.disabled = true;
    blur.locked = true;
    {
        // The inner block finishes and closes the save before the file is read back below.
        System::IniFile::Save save(path);
        save.writeSection("Effect.0");
        blur.writeIniSection(save);
        save.finish();
    }
    EXPECT_EQ(FilesTest::readBytes(folder + "/a.effect"),
        "[Effect.0]\r\neffect.name=ぼかし\r\neffect.disable=1\r\ndisplay.lock=1\r\n範囲=5\r\n縦横比=0.00\r\n"
        "光の強さ=0.0\r\nサイズ固定=0\r\n");
    System::IniFile document;
    document.loadFile(path);
    EffectTest::BlurLike back;
    // Set against the file on purpose: the file holds no line for this flag, so loading has to
    // reset it to false and not leave the old value.
    back.hidden = true;
    back.loadIniSectionParameter(document.getIndexedSection("Effect", 0));
    EXPECT_TRUE(back.disabled);
    EXPECT_FALSE(back.hidden);
    EXPECT_TRUE(back.locked);
    std::filesystem::remove_all(folder);
}

TEST(SectionTest, ReadBackGivesTheSameEffect)
{
    EffectTest::EveryKind a;
    a.hidden = true;
    // The three numbers cover different written forms: three values with a movement, a movement
    // with one number after the bar, and a movement with four curve numbers after it.
    a.table.number(0).fromString("1.0,2.0,3.0,補間移動,3");
    a.table.number(1).fromString("-5.0,5.0,ランダム移動,4|20");
    a.table.number(2).fromString("0.0,9.0,直線移動(時間制御),1|0.25,0.1,0.25,1");
    // A line break and a backslash would break a format of one line per key unless they are
    // escaped on writing and restored on reading.
    a.table.text(7).text = u"改行\nと\\";
    a.table.check(4).value = true;
    System::IniFile document;
    a.writeIniSection(document, "Object.0.0");
    EffectTest::EveryKind b;
    b.loadIniSectionParameter(document.getSection("Object.0.0"));
    EXPECT_TRUE(b.hidden);
    for (size_t i = 0; i < a.items.size(); ++i) {
        SCOPED_TRACE(a.items[i]->nameUtf8());
        EXPECT_TRUE(b.items[i]->equals(*a.items[i]));
    }
    // Writing the loaded effect again must give the same text, which also covers what the item
    // comparison does not look at, such as the flags.
    EXPECT_EQ(writeSection(b), writeSection(a));
}

TEST(SectionTest, BadValuesAreSkippedWithAWarning)
{
    FilesTest::LogCatcher log;
    System::IniFile document;
    // Good and bad values alternate: an unknown movement, a good number, a text that is no number,
    // a good check. This shows that one bad line does not stop those after it.
    document.loadMemory("[E]\neffect.name=ぼかし\n範囲=1,2,無い移動,0\n縦横比=12.5\n光の強さ=oops\nサイズ固定=1\n余分=3\n");
    EffectTest::BlurLike blur;
    blur.loadIniSectionParameter(document.getSection("E"));
    EXPECT_EQ(blur.table.number(0).toString(), "5");      // kept
    EXPECT_EQ(blur.table.number(1).toString(), "12.50");  // read
    EXPECT_EQ(blur.table.number(2).toString(), "0.0");    // kept
    EXPECT_TRUE(blur.table.check(3).value);                // read on after the bad ones
    const auto warnings = log.of("WARN");
    // Two warnings for two bad values: the unknown key at the end is passed over without one.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].source, "Effect::EffectBase::loadIniSectionParameter");
    EXPECT_NE(warnings[0].text.find("ini file effect parameter invalid. ("), std::string::npos);
    EXPECT_NE(warnings[0].text.find("not found movement."), std::string::npos);
    // A switch that is not a number ends the reading.
    document.loadMemory("[F]\neffect.disable=x\n");
    // Unlike a bad item value, which is logged and skipped, a bad flag throws to the caller.
    EXPECT_ANY_THROW(blur.loadIniSectionParameter(document.getSection("F")));
}

// Takes the private installation folder from FolderTest, which the legacy test fills with its own
// configuration files.
class LegacySectionTest : public FilesTest::FolderTest {};

TEST_F(LegacySectionTest, LegacySectionsUseTheLegacyNameTable)
{
    const std::string assets = install + "/assets";
    std::filesystem::create_directories(assets);
    for (const char* name : {"system.conf", "style.conf"})
        std::filesystem::copy_file(std::filesystem::path(TARVOK2_ASSET_DIR) / name, assets + "/" + name);
    // Two configuration files are the real ones, but this one is written here, so the expected
    // names depend on the table in the test alone.
    FilesTest::writeBytes(assets + "/effect.conf",
        "[OldScript.ぼかし]\nsize=範囲\n[OldScript.trackmode]\n1=直線移動\n7=ランダム移動\nSingleSection=7\n");
    {
        // The user document is acquired before the setting service and, being declared first, is
        // released after it. Both go at the end of the block, before the fixture's TearDown.
        auto holder = System::Config::acquireUserDocument();
        Setting::SettingService::Sources sources;
        sources.installFolder = System::Utf8ToWide(assets);
        sources.systemDpi = 96;
        System::ServiceHolder<Setting::SettingService> settings(sources);
        FilesTest::LogCatcher log;
        System::IniFile document;
        // size: a legacy key mapped to 範囲 with track mode 1 and the accelerate bit;
        // サイズ固定 by its own name; unknown keys ignored.
        document.loadMemory("[plo]\n_name=ぼかし\n_disable=1\nsize=10,20,65\nサイズ固定=1\n何か=3\n縦横比=1,2,7\n");
        EffectTest::BlurLike blur;
        blur.loadPloSectionParameter(document.getSection("plo"));
        EXPECT_TRUE(blur.disabled);
        // 65 is 64 + 1: the 1 selects the movement listed as 1 in the table, and the 64 is the
        // accelerate bit, written back as the 1 at the end.
        EXPECT_EQ(blur.table.number(0).toString(), "10,20,直線移動,1");
        EXPECT_TRUE(blur.table.check(3).value);
        EXPECT_EQ(blur.table.number(1).toString(), "1.00,2.00,ランダム移動,4|15");
        // The legacy key leads to the very item it is mapped to, compared by address. A name
        // outside the table gives null.
        EXPECT_EQ(blur.findItemByLegacyName(u"size"), &blur.table.number(0));
        EXPECT_EQ(blur.findItemByLegacyName(u"other"), nullptr);
        EXPECT_TRUE(log.of("WARN").empty());
    }
}

TEST(SectionTest, EffectBasics)
{
    // Peeking does not use up a serial: the first effect gets exactly this number and its clone
    // the following one.
    const uint64_t next = EffectBase::peekNextSerial();
    EffectTest::BlurLike first;
    const auto second = first.clone();
    EXPECT_EQ(first.serial, next);
    EXPECT_EQ(second->serial, next + 1);
    // setItemData copies values; another shape is refused and changes nothing.
    first.table.number(0).setValue(0, 42);
    second->setItemData(first);
    EXPECT_EQ(static_cast<EffectTest::BlurLike&>(*second).table.number(0).values[0], 42);
    EffectTest::EveryKind other;
    // The refusal must come before the first value is copied, so 42 is still there afterwards.
    EXPECT_ANY_THROW(first.setItemData(other));
    EXPECT_EQ(first.table.number(0).values[0], 42);
    // Without a language file the display name is the registry name.
    EXPECT_EQ(first.getDisplayName(), u"ぼかし");
    // Which media may follow which object kind.
    EXPECT_TRUE(EffectBase::canFollow(2, 2));
    // The rule is not a plain comparison of equal numbers: media 2 goes with kinds 2 and 3 but not
    // 1, while 3 goes with 1.
    EXPECT_TRUE(EffectBase::canFollow(2, 3));
    EXPECT_FALSE(EffectBase::canFollow(2, 1));
    EXPECT_TRUE(EffectBase::canFollow(3, 1));
    EXPECT_TRUE(EffectBase::canFollow(4, 4));
    EXPECT_FALSE(EffectBase::canFollow(4, 3));
    for (uint8_t media = 1; media <= 4; ++media)
        EXPECT_FALSE(EffectBase::canFollow(media, 5));
    // Operations an effect kind does not serve name themselves.
    try {
        first.getLayerRange();
        // FAIL() returns from the test and does not throw, so the handler below sees just the
        // exception of the call above.
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("not implement."), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("Effect::EffectBase::getLayerRange"), std::string::npos);
    }
}

namespace {
// Counts how often it is constructed. The count is static, so it covers the whole process and not
// one effect.
struct Counter {
    static inline int made = 0;
    Counter() { ++made; }
};
// Passes itself as the template argument, which gives this class a resource type of its own. The
// getter exposes the pointer so that two effects can be compared for sharing.
class WithResource : public SharedResourceEffect<WithResource, Counter> {
public:
    WithResource() : SharedResourceEffect(u"資源", kFilter, kVideo) {}
    const Counter* get() const { return resource.get(); }
};
} // namespace

TEST(SectionTest, OneResourcePerClass)
{
    // The order matters: the registered effect creates the resource first, then the clone takes it
    // over. Cloning and sharing must not construct a second one, so the count stays at 1.
    WithResource registered;
    registered.createCommonResource();
    const auto clone = registered.clone();
    clone->shareResource(registered);
    EXPECT_EQ(Counter::made, 1);
    EXPECT_EQ(static_cast<WithResource&>(*clone).get(), registered.get());
    // Sharing the resource does not make them the same effect: each keeps its own serial.
    EXPECT_NE(clone->serial, registered.serial);
}
