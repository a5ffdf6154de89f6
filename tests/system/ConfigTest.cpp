/*
 * Tests how settings bound to plain members are loaded from an ini document and written back to
 * it. Most tests use a component that loads in its constructor and saves as it is destroyed, so
 * the inner scopes mark the moment of saving and the document has to outlive the component.
 * Refused or altered values are recognised by the warnings in the captured log. The last test
 * covers the shared user document, which lives as long as someone holds it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FilesTestSupport.h"
#include "system/Config.h"
#include "system/Text.h"

using namespace System;
using FilesTest::readBytes;
using FilesTest::wide;

namespace {

// A component with a bound value of each kind, as components declare them.
struct CacheComponent {
    int32_t audioCacheSize = 0;
    float ratio = 0;
    std::u16string label;

    // Declared before the values, since each one registers itself with the section in its
    // constructor.
    Config::Section config{"Cache"};
    Config::Int audioSize{config, "AudioCacheSize", &audioCacheSize, 64};
    Config::Float ratioValue{config, "Ratio", &ratio, 0.5f};
    Config::String labelValue{config, "Label", &label, u"既定"};
    int32_t depthValue = 0;
    // Default 8, accepted from 1 to 16. A value outside, such as 17 or 0, falls back to 8 and is
    // not clamped to the nearer limit.
    Config::Int depth{config, "Depth", &depthValue, 8, 1, 16};
    // Has to stay the last member: it is destroyed first and so saves while the values are still
    // registered. A value destroyed before the save would be missing from the document.
    Config::SectionSaver saver;

    // Loading waits for the constructor's body, when every value has registered and the members'
    // own initialisers can no longer overwrite what was read.
    explicit CacheComponent(IniFile& document) : saver(config, document) { config.load(document); }
};

// A value that is not taken gives the default and a warning naming its key; missing and
// empty values are defaults without a word.
TEST(ConfigTest, LoadsWithDefaultsWarningOfValuesNotTaken)
{
    const std::string folder = FilesTest::makeTempFolder();
    // A number is read from the front of the text, so 12abc gives 12 without a warning, while abc
    // has no number to take. 4294967296 is 2^32, too large for int32_t, and must give the default
    // instead of wrapping to 0.
    struct Case {
        const char* name;
        const char* text;
        int32_t size;
        float ratio;
        int32_t depth;
        std::vector<std::string> warned; // the keys, in order
    } cases[] = {
        {"absent section", nullptr, 64, 0.5f, 8, {}},
        {"values", "[Cache]\nAudioCacheSize=128\nRatio=1.25\nDepth=16\n", 128, 1.25f, 16, {}},
        {"partial numbers", "[Cache]\nAudioCacheSize=12abc\nRatio=2.5x\n", 12, 2.5f, 8, {}},
        {"empty values", "[Cache]\nAudioCacheSize=\nRatio=\nDepth=\n", 64, 0.5f, 8, {}},
        {"bad values", "[Cache]\nAudioCacheSize=abc\nRatio=big\nDepth=nan\n", 64, 0.5f, 8,
            {"AudioCacheSize", "Ratio", "Depth"}},
        {"beyond the type", "[Cache]\nAudioCacheSize=4294967296\nRatio=1e99\n", 64, 0.5f, 8,
            {"AudioCacheSize", "Ratio"}},
        {"not finite", "[Cache]\nRatio=nan\n", 64, 0.5f, 8, {"Ratio"}},
        {"outside the value's range", "[Cache]\nDepth=17\n", 64, 0.5f, 8, {"Depth"}},
        {"below the value's range", "[Cache]\nDepth=0\n", 64, 0.5f, 8, {"Depth"}},
        {"missing keys", "[Cache]\nOther=1\n", 64, 0.5f, 8, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/config.ini";
        FilesTest::writeBytes(path, c.text ? c.text : "");
        IniFile document;
        document.loadFile(wide(path));
        // Has to exist before the component, whose constructor already writes the warnings.
        FilesTest::LogCatcher log;
        CacheComponent component(document);
        EXPECT_EQ(component.audioCacheSize, c.size);
        EXPECT_FLOAT_EQ(component.ratio, c.ratio);
        EXPECT_EQ(component.depthValue, c.depth);
        EXPECT_EQ(component.label, u"既定");
        EXPECT_TRUE(log.of("ERROR").empty());
        const auto warnings = log.of("WARN");
        // Asserted so that the loop's index also stays within the expected keys.
        ASSERT_EQ(warnings.size(), c.warned.size());
        for (size_t i = 0; i < warnings.size(); ++i) {
            EXPECT_NE(warnings[i].text.find("file=" + path), std::string::npos) << warnings[i].text;
            EXPECT_NE(warnings[i].text.find("section=Cache key=" + c.warned[i]), std::string::npos)
                << warnings[i].text;
        }
    }
    std::filesystem::remove_all(folder);
}

TEST(ConfigTest, ATextWithALineBreakIsTakenAsOneLineAndSavesBack)
{
    // A lone CR inside a line is part of the value as read.
    IniFile document;
    document.loadMemory("[Cache]\r\nLabel=5f\rX\r\nKeep=me\r\n");
    FilesTest::LogCatcher log;
    {
        CacheComponent component(document);
        EXPECT_EQ(component.label, u"5f X");
        // This warning comes from loading, where the CR became a space. The newline set next is
        // replaced when the component saves at the end of the scope, which brings the second
        // warning counted below.
        EXPECT_EQ(log.of("WARN").size(), 1u);
        component.label = u"a\nb";
    }
    EXPECT_EQ(document.getSection("Cache").getValue("Label").text, "a b");
    EXPECT_EQ(document.getSection("Cache").getValue("Keep").text, "me");
    EXPECT_EQ(log.of("WARN").size(), 2u);
}

TEST(ConfigTest, WritesEveryKeyBackWhenTheComponentGoes)
{
    IniFile document;
    // The escaped bytes are the UTF-8 form of 日本.
    document.loadMemory("[Cache]\nLabel=\xE6\x97\xA5\xE6\x9C\xAC\nKeep=me\n");
    {
        CacheComponent component(document);
        EXPECT_EQ(component.label, u"日本");
        component.ratio = 1.5f;
        component.audioCacheSize = -3;
        component.label = u"キャッシュ";
    }
    auto section = document.getSection("Cache");
    EXPECT_EQ(section.getValue("AudioCacheSize").text, "-3");
    // Floats are written with six decimals, so 1.5 is saved as 1.500000.
    EXPECT_EQ(section.getValue("Ratio").text, "1.500000");
    EXPECT_EQ(section.getValue("Label").text, WideToUtf8(u"キャッシュ"));
    // Saving touches only the bound keys; one the component does not know stays in the section.
    EXPECT_EQ(section.getValue("Keep").text, "me");

    // Loads from the same document, which shows that the saved texts can be read back.
    CacheComponent again(document);
    EXPECT_EQ(again.label, u"キャッシュ");
    EXPECT_FLOAT_EQ(again.ratio, 1.5f);
}

// A pane's own keys go before the window part saves its section: what is saved then is the
// keys still there, and a key that outlives its section leaves it alone.
TEST(ConfigTest, AKeyGoneBeforeItsSectionIsSavedIsLeftOut)
{
    IniFile document;
    Config::Section section("Pane");
    int32_t kept = 7, gone = 8;
    Config::Int keep(section, "Kept", &kept, 0);
    {
        Config::Int temporary(section, "Gone", &gone, 0);
        // The inner value registered in its constructor and leaves the section again at the
        // closing brace, before the save.
        ASSERT_EQ(section.parameters.size(), 2u);
    }
    section.save(document);
    EXPECT_EQ(document.getSection("Pane").getValue("Kept").text, "7");
    EXPECT_FALSE(document.getSection("Pane").keyMap().find("Gone"));

    auto outliving = std::make_unique<Config::Int>(section, "Later", &gone, 0);
    {
        Config::Section shortLived("Short");
        Config::Int inShort(shortLived, "Key", &kept, 0);
        // The new value is built on the short-lived section first; the assignment then destroys
        // the old one, which takes Later out of the outer section. When the scope ends, the
        // section goes while this value still refers to it.
        outliving = std::make_unique<Config::Int>(shortLived, "Outliving", &gone, 0);
    }
    outliving.reset();   // its section went first: nothing to leave
    // Only Kept is left, because Later went with the assignment above.
    EXPECT_EQ(section.parameters.size(), 1u);
}

TEST(ConfigTest, FloatsKeepThePointUnderACommaLocale)
{
    // With a decimal comma in force, the C library's number functions would stop reading 0.75 at
    // the point and would write 1234,5.
    FilesTest::CommaDecimalLocale comma;
    ASSERT_TRUE(comma.active()) << "the de_DE.UTF-8 locale is missing and none could be built (tools/setup generates it)";
    IniFile document;
    document.loadMemory("[Cache]\nRatio=0.75\n");
    {
        CacheComponent component(document);
        EXPECT_FLOAT_EQ(component.ratio, 0.75f);
        component.ratio = 1234.5f;
    }
    EXPECT_EQ(document.getSection("Cache").getValue("Ratio").text, "1234.500000");
}

TEST(ConfigTest, AnUnnamedBlockIsNeverLoadedOrSaved)
{
    IniFile document;
    int32_t member = 7;
    {
        Config::Section block(nullptr);
        Config::Int value(block, "Key", &member, 1);
        block.load(document);
        block.save(document);
    }
    // Not even the default of 1 was assigned: loading a block without a name leaves its members
    // alone.
    EXPECT_EQ(member, 7);
    EXPECT_EQ(document.sectionCount(), 0u);
}

class UserDocumentTest : public FilesTest::FolderTest {};

TEST_F(UserDocumentTest, OneDocumentWhileHeldSavedWhenTheLastHolderGoes)
{
    EXPECT_THROW(Config::userDocument(), std::runtime_error);
    {
        auto first = Config::acquireUserDocument();
        auto second = Config::acquireUserDocument();
        EXPECT_EQ(first.get(), second.get());
        EXPECT_EQ(&Config::userDocument(), first.get());
        first->loadFile(u"%AppData%\\tarvok2.ini");
        first->setSaveAtDestruction(true);
        // From here the second holder alone keeps the document alive, and userDocument() must
        // still find it.
        first.reset();
        Config::userDocument().getOrCreateValue("Edit", "GridWidth").text = "200";
        EXPECT_EQ(readBytes(data + "/tarvok2.ini"), "") << "not saved while a holder remains";
    }
    // The second holder went at the end of the scope, which wrote the file with CRLF line ends.
    EXPECT_EQ(readBytes(data + "/tarvok2.ini"), "[Edit]\r\nGridWidth=200\r\n");
    EXPECT_THROW(Config::userDocument(), std::runtime_error);
    auto fresh = Config::acquireUserDocument();
    EXPECT_EQ(fresh->sectionCount(), 0u) << "a new holder starts an empty document";
}

} // namespace
