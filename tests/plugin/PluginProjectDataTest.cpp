// A general plugin's project data: the PROJECT_FILE functions on the open project, as
// the handlers see them inside a guarded plugin call.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "edit/EditTestSupport.h"
#include "plugin/CommonPluginService.h"
#include "plugin/PluginProjectData.h"
#include "system/Log.h"

namespace {

// These tests drive the function table that a plugin uses to keep its data in the open project,
// and compare each effect with the project's settings map and the captured warnings. Setup names
// "sample" as the current plugin, so table calls and values() meet in the same section. Writes
// mostly go through inHandler, so an exception from a setter passes the guard before a test sees
// it. Reads call the table directly, and some tests put text straight into the map to reach states
// the setters do not produce.
class ProjectDataTest : public EditTest::EditServiceTest {
protected:
    void SetUp() override
    {
        EditServiceTest::SetUp();
        System::Log::setSink([this](const System::Log::Type& type, const char*, const char* text) {
            // The sink keeps warnings alone, so tests can count them or look at the first one
            // without other log output in between.
            if (std::string(type.name) == "WARN")
                warnings.push_back(text);
        });
        Plugin::CommonPlugin::currentProjectPlugin = "sample";
    }
    void TearDown() override
    {
        // The sink captures this fixture, so it is removed before the fixture goes away; a later
        // log line would otherwise reach a dead object.
        System::Log::setSink({});
        EditServiceTest::TearDown();
    }

    // Runs body as a project handler runs: inside a guarded call, whose failure it rethrows.
    template <class F>
    void inHandler(F&& body)
    {
        Plugin::callPluginFunction(std::forward<F>(body), "funcProjectSave", "test", u"sample");
    }

    // Indexing the map creates the section when it is absent, so a test can look at it before
    // anything has been stored.
    std::map<std::string, std::string>& values() { return service->getProject().pluginSettings["sample"]; }

    PROJECT_FILE table = Plugin::PluginProjectData::table();
    std::vector<std::string> warnings;
};

TEST_F(ProjectDataTest, BinaryValuesAsLowerCaseHex)
{
    const std::array<unsigned char, 3> bytes{0x0A, 0xFF, 0x00};
    inHandler([&] { table.set_param_binary("k", bytes.data(), 3); });
    EXPECT_EQ(values()["k"], "0aff00");

    // One byte larger than the stored value, so the read with size 4 below has a real buffer
    // behind it.
    std::array<unsigned char, 4> back{};
    EXPECT_TRUE(table.get_param_binary("k", back.data(), 3));
    EXPECT_EQ(back[0], 0x0A);
    EXPECT_EQ(back[1], 0xFF);
    EXPECT_EQ(back[2], 0x00);
    // The size must match the stored length exactly: "0aff00" is six digits, so 3 bytes are
    // accepted while 2 and 4 are refused.
    EXPECT_FALSE(table.get_param_binary("k", back.data(), 2));
    EXPECT_FALSE(table.get_param_binary("k", back.data(), 4));

    // Size 0 stores an empty text and reads back.
    inHandler([&] { table.set_param_binary("empty", nullptr, 0); });
    // count() is used because indexing would insert the key and hide a missing one.
    EXPECT_EQ(values().count("empty"), 1u);
    EXPECT_TRUE(table.get_param_binary("empty", nullptr, 0));
}

TEST_F(ProjectDataTest, HexReadingStopsAtTheFirstNonDigit)
{
    const struct {
        const char* stored;
        bool result;
        // An int rather than a byte, so -1 can mark the case where no byte is expected.
        int byte;
    } cases[] = {
        {"0G", true, 0x00},  // the pair ends early: its first digit counts
        {"G0", false, -1},   // a pair must start with a digit
        {"fF", true, 0xFF},
        {"1a", true, 0x1A},
    };
    for (const auto& c : cases) {
        values()["h"] = c.stored;
        // A start value that no case expects, so a read that reports success without writing the
        // byte fails the comparison.
        unsigned char byte = 0x55;
        warnings.clear();
        EXPECT_EQ(table.get_param_binary("h", &byte, 1), c.result) << c.stored;
        if (c.result) {
            EXPECT_EQ(byte, c.byte) << c.stored;
        }
        // Both sides are truth values: the warning must be there when the read fails and must be
        // absent when it succeeds, as for "0G".
        EXPECT_EQ(!warnings.empty() && warnings[0] == "invalid hex format", !c.result) << c.stored;
    }
}

TEST_F(ProjectDataTest, BinarySizeLimit)
{
    // One byte more than the limit, so the accepted and the refused call can use the same buffer.
    std::vector<unsigned char> data(4097, 0x11);
    EXPECT_NO_THROW(inHandler([&] { table.set_param_binary("big", data.data(), 4096); }));
    // Two digits for each byte: 4096 bytes become 8192 characters.
    EXPECT_EQ(values()["big"].size(), 8192u);
    try {
        inHandler([&] { table.set_param_binary("big", data.data(), 4097); });
        ADD_FAILURE() << "4097 bytes accepted";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("invalid binary size"), std::string::npos) << e.what();
    }
    // The refused write leaves the earlier value in place, neither cut short nor replaced.
    EXPECT_EQ(values()["big"].size(), 8192u);
}

// Nothing the project file cannot carry unchanged is stored, and no pointer or size a
// plugin gets wrong is followed.
TEST_F(ProjectDataTest, KeysValuesSizesAndPointersAreChecked)
{
    // Entries are saved as key=value lines, so a line break, an early "=", a leading "[" or a
    // leading ";" would make the line read back as something else.
    const char* badKeys[] = {"", "a\nb", "a\rb", "a=b", "[section", ";comment", nullptr};
    for (const char* key : badKeys) {
        warnings.clear();
        // A refused key is a warning and not an exception; a throw would leave inHandler and fail
        // the test.
        inHandler([&] { table.set_param_string(key, "v"); });
        EXPECT_EQ(table.get_param_string(key), nullptr);
        EXPECT_FALSE(warnings.empty()) << (key ? key : "null");
    }
    warnings.clear();
    inHandler([&] {
        table.set_param_string("ok", "line\nbreak");
        table.set_param_string("ok", nullptr);
    });
    EXPECT_EQ(table.get_param_string("ok"), nullptr);
    // One warning for each of the two refused values.
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_TRUE(values().empty());

    unsigned char byte = 0;
    inHandler([&] {
        table.set_param_binary("n", &byte, -1);
        table.set_param_binary("n", nullptr, 4);
    });
    EXPECT_EQ(table.get_param_string("n"), nullptr);
    // A valid one-byte value, so the two reads below fail because of their size or pointer and not
    // for want of data.
    values()["n"] = "00";
    EXPECT_FALSE(table.get_param_binary("n", &byte, -1));
    EXPECT_FALSE(table.get_param_binary("n", nullptr, 1));
    // A key holding "=" further in, and spaces, are fine.
    inHandler([&] { table.set_param_string("a b.c", "x = y"); });
    EXPECT_STREQ(table.get_param_string("a b.c"), "x = y");
}

TEST_F(ProjectDataTest, ClearedDataWritesNoSection)
{
    inHandler([&] { table.set_param_string("k", "v"); });
    const std::u16string file = FilesTest::wide(data + "/p.tvp2");
    service->getProject().save(file);
    EXPECT_NE(EditTest::readText(file).find("[plugin.0]\r\nplugin.name=sample\r\nk=v\r\n"), std::string::npos);
    inHandler([&] { table.clear_params(); });
    service->getProject().save(file);
    // The searched text would match both the section header "[plugin.0]" and the "plugin.name"
    // line, so neither may remain.
    EXPECT_EQ(EditTest::readText(file).find("plugin."), std::string::npos);
}

} // namespace
