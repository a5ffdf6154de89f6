#include <gtest/gtest.h>

#include <memory>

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

    Config::Section config{"Cache"};
    Config::Int audioSize{config, "AudioCacheSize", &audioCacheSize, 64};
    Config::Float ratioValue{config, "Ratio", &ratio, 0.5f};
    Config::String labelValue{config, "Label", &label, u"既定"};
    Config::SectionSaver saver;

    explicit CacheComponent(IniFile& document) : saver(config, document) { config.load(document); }
};

TEST(ConfigTest, LoadsWithDefaultsSilently)
{
    struct Case {
        const char* name;
        const char* text;
        int32_t size;
        float ratio;
    } cases[] = {
        {"absent section", nullptr, 64, 0.5f},
        {"values", "[Cache]\nAudioCacheSize=128\nRatio=1.25\n", 128, 1.25f},
        {"partial numbers", "[Cache]\nAudioCacheSize=12abc\nRatio=2.5x\n", 12, 2.5f},
        {"empty values", "[Cache]\nAudioCacheSize=\nRatio=\n", 64, 0.5f},
        {"bad values", "[Cache]\nAudioCacheSize=abc\nRatio=big\n", 64, 0.5f},
        {"out of range", "[Cache]\nAudioCacheSize=4294967296\nRatio=1e99\n", 64, 0.5f},
        {"missing keys", "[Cache]\nOther=1\n", 64, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile document;
        if (c.text)
            document.loadMemory(c.text);
        FilesTest::LogCatcher log;
        CacheComponent component(document);
        EXPECT_EQ(component.audioCacheSize, c.size);
        EXPECT_FLOAT_EQ(component.ratio, c.ratio);
        EXPECT_EQ(component.label, u"既定");
        EXPECT_TRUE(log.of("ERROR").empty()) << "reading a value reports nothing";
        EXPECT_TRUE(log.of("WARN").empty());
    }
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
    EXPECT_EQ(section.getValue("Ratio").text, "1.500000");
    EXPECT_EQ(section.getValue("Label").text, WideToUtf8(u"キャッシュ"));
    EXPECT_EQ(section.getValue("Keep").text, "me");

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
        ASSERT_EQ(section.parameters.size(), 2u);
    }
    section.save(document);
    EXPECT_EQ(document.getSection("Pane").getValue("Kept").text, "7");
    EXPECT_FALSE(document.getSection("Pane").keyMap().find("Gone"));

    auto outliving = std::make_unique<Config::Int>(section, "Later", &gone, 0);
    {
        Config::Section shortLived("Short");
        Config::Int inShort(shortLived, "Key", &kept, 0);
        outliving = std::make_unique<Config::Int>(shortLived, "Outliving", &gone, 0);
    }
    outliving.reset();   // its section went first: nothing to leave
    EXPECT_EQ(section.parameters.size(), 1u);
}

TEST(ConfigTest, FloatsKeepThePointUnderACommaLocale)
{
    FilesTest::CommaDecimalLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "no comma-decimal locale here";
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
        first.reset();
        Config::userDocument().getOrCreateValue("Edit", "GridWidth").text = "200";
        EXPECT_EQ(readBytes(data + "/tarvok2.ini"), "") << "not saved while a holder remains";
    }
    EXPECT_EQ(readBytes(data + "/tarvok2.ini"), "[Edit]\r\nGridWidth=200\r\n");
    EXPECT_THROW(Config::userDocument(), std::runtime_error);
    auto fresh = Config::acquireUserDocument();
    EXPECT_EQ(fresh->sectionCount(), 0u) << "a new holder starts an empty document";
}

} // namespace
