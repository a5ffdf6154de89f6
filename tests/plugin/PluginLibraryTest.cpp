// The shared load steps and the guarded call into plugin code.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "plugin/PluginLibrary.h"
#include "plugin/PluginLogger.h"
#include "system/Log.h"
#include "system/Text.h"
#include "tarvok2_plugin.h"

namespace {

using Plugin::PluginLibrary;

// Builds the path of one loader fixture: "plain" gives loader_plain.tvf2 in the test plugin
// folder.
std::u16string fixture(const char* variant)
{
    return System::Utf8ToWide(std::string(TARVOK2_TEST_PLUGIN_DIR) + "/loader_" + variant + ".tvf2");
}

// Collects every log line the library code writes as "TYPE [source] text", so that the tests can
// check both what a step returned and what it logged.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sink captures this fixture, so TearDown has to take it out again before lines is
        // destroyed.
        System::Log::setSink([this](const System::Log::Type& type, const char* source, const char* text) {
            lines.push_back(std::string(type.name) + " [" + source + "] " + text);
        });
    }
    void TearDown() override { System::Log::setSink({}); }

    std::shared_ptr<PluginLibrary> load(const char* variant)
    {
        const std::u16string path = fixture(variant);
        return PluginLibrary::load({path, Platform::HeldFile::open(System::WideToUtf8(path))},
            "Plugin::FilterPlugin::FilterPlugin", "Plugin::FilterPlugin::~FilterPlugin");
    }

    // Turns a thrown standard exception into its text. A step that succeeds gives "no failure",
    // which contains none of the expected texts, so a missing exception fails the check as well.
    std::string failureOf(const std::function<void()>& step)
    {
        try {
            step();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no failure";
    }

    // Counts lines, not occurrences: a line that holds the part twice counts once.
    size_t countLines(const std::string& part) const
    {
        size_t n = 0;
        for (const auto& line : lines)
            n += line.find(part) != std::string::npos;
        return n;
    }

    std::vector<std::string> lines;
};

TEST_F(LibraryTest, LoadStepsAndTheirFailures)
{
    auto plain = load("plain");
    auto* table = plain->getTable<FILTER_PLUGIN_TABLE>("GetFilterPluginTable", "(FILTER_PLUGIN_TABLE* (*)())proc",
        "Plugin::FilterPlugin::FilterPlugin");
    EXPECT_EQ(table->flag, FILTER_PLUGIN_FLAG_VIDEO);
    // Checked before the loop below, whose further loads may log lines of their own.
    EXPECT_EQ(countLines("LoadLibrary: "), 1u);

    const struct {
        const char* variant;
        const char* text;
    } failures[] = {
        {"refuse", "initialize plugin failed"},
        {"no_getter", "GetProcAddress() failed."},
        {"null_table", "plugin table not returned"},
        {"fault", "(FILTER_PLUGIN_TABLE* (*)())proc() structured exception"},
    };
    for (const auto& f : failures) {
        // Loading and fetching the table run as one step, because some variants may fail in the
        // first and others only in the second.
        const std::string text = failureOf([&] {
            auto library = load(f.variant);
            library->getTable<FILTER_PLUGIN_TABLE>("GetFilterPluginTable", "(FILTER_PLUGIN_TABLE* (*)())proc",
                "Plugin::FilterPlugin::FilterPlugin");
        });
        EXPECT_NE(text.find(f.text), std::string::npos) << f.variant << ": " << text;
    }
    EXPECT_NE(failureOf([&] { load("missing"); }).find("LoadLibrary() failed."), std::string::npos);
}

TEST_F(LibraryTest, UnloadCallsUninitializeThroughTheLogger)
{
    // The returned pointer is the last reference, so reset() unloads the library here and its
    // closing lines are in the log before the check.
    load("plain").reset();
    // The two spaces stand where the plugin's message had line-break characters; the text after
    // them stays in the same log line instead of starting one of its own.
    ASSERT_EQ(countLines("PLUGIN [Plugin::loader_plain.tvf2] uninitialized  forged line"), 1u);
}

// A fault inside the library: one ERROR line naming call, place, module and plugin; the
// library is disabled; later calls are skipped with a warning and never reach it.
TEST_F(LibraryTest, AFaultDisablesTheLibrary)
{
    auto library = load("plain");
    // symbol() gives an untyped address, so the signature in this cast has to match the fixture's
    // function.
    auto* fault = reinterpret_cast<int (*)(int)>(library->symbol("fixture_fault"));
    ASSERT_NE(fault, nullptr);
    try {
        // Passing the library ties the fault to it; the later checks on isDisabled() and on the
        // skipped call depend on that argument.
        Plugin::callPluginFunction([&] { return fault(1); }, "table.func_proc_video",
            "Plugin::FilterPluginEffect::filterVideo", u"fixture information", library.get());
        ADD_FAILURE() << "no fault";
    } catch (const Plugin::PluginFault& e) {
        EXPECT_TRUE(e.firstFault);
        EXPECT_NE(std::string(e.what()).find("[Plugin]\nfixture information"), std::string::npos) << e.what();
    }
    // The search stops before the exception code, so the test does not depend on its value; the
    // next check matches the end of the line.
    EXPECT_EQ(countLines("ERROR [Exception] table.func_proc_video() structured exception in "
                         "Plugin::FilterPluginEffect::filterVideo() [Code: "),
        1u);
    EXPECT_EQ(countLines("Module: loader_plain.tvf2 Plugin: fixture information]"), 1u);
    EXPECT_TRUE(library->isDisabled());

    bool called = false;
    // A disabled library gives PluginDisabled, a different type from the PluginFault of the first
    // call, so a caller can tell a skipped call from a new fault.
    EXPECT_THROW(Plugin::callPluginFunction([&] { called = true; }, "table.func_proc_video", "test", u"x",
                     library.get()),
        Plugin::PluginDisabled);
    EXPECT_FALSE(called);
    EXPECT_EQ(countLines("WARN [test] table.func_proc_video() skipped"), 1u);
    // Still one: the skipped call added a warning but no second fault line.
    EXPECT_EQ(countLines("structured exception in"), 1u);
    // Left loaded: neither UninitializePlugin nor dlclose runs for it.
    library.reset();
    EXPECT_EQ(countLines("uninitialized"), 0u);
    EXPECT_EQ(countLines("plugin left loaded after a fault"), 1u);
}

// Program functions that plugin code calls never throw into it: the failure waits until
// the plugin returned, then leaves the guarded call.
TEST_F(LibraryTest, HostFailuresLeaveAfterThePluginReturned)
{
    bool pluginGoesOn = false;
    try {
        Plugin::callPluginFunction(
            [&] {
                // The exception is held back and the lambda goes on to the next line. Of the two
                // failures the first is the one that leaves the guarded call; "second failure"
                // does not replace it.
                Plugin::hostProcedure("host", [] { throw std::runtime_error("host refused"); });
                Plugin::hostProcedure("host", [] { throw std::runtime_error("second failure"); });
                pluginGoesOn = true;
            },
            "callback", "test", u"x");
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "host refused");
    }
    EXPECT_TRUE(pluginGoesOn);
    // With no guarded call around it there is nothing to carry the failure out later, so it is
    // logged and the caller gets the fallback value, here 7.
    EXPECT_EQ(Plugin::hostFunction("host", 7, []() -> int { throw std::runtime_error("outside"); }), 7);
    EXPECT_EQ(countLines("failed outside a plugin call: outside"), 1u);

    std::function<int()> empty;
    // Calling an empty std::function throws std::bad_function_call, which comes out of the guard
    // as an ordinary exception with its message. No library is passed, so none is disabled.
    EXPECT_NE(failureOf([&] { Plugin::callPluginFunction(empty, "table.func_open", "test", u"x"); })
                  .find("bad function call"),
        std::string::npos);
    EXPECT_EQ(Plugin::callPluginFunction([] { return 42; }, "f", "test", u"x"), 42);
}

TEST_F(LibraryTest, LogLinesCannotBeForged)
{
    // Each CR and each LF becomes one space, so CR LF gives two and the length stays the same.
    EXPECT_EQ(Plugin::toLogLine(u"a\r\nb\nc"), u"a  b c");
    EXPECT_EQ(Plugin::toLogLine(nullptr), u"");
    LOG_HANDLE* handle = Plugin::LogHandleList::createLogHandle(u"/x/y/lib.tvx2");
    handle->warn(handle, u"careful");
    // A null message has to be survived; what is logged for it is not checked.
    handle->verbose(handle, nullptr);
    // The source name is the file name alone, without the folders of /x/y/lib.tvx2.
    EXPECT_EQ(countLines("WARN [Plugin::lib.tvx2] careful"), 1u);
}

} // namespace
