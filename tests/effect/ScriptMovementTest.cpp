// Movement scripts: the header directives and what a failing script evaluates to.
#include <gtest/gtest.h>

#include <stdexcept>

#include "../system/FilesTestSupport.h"
#include "effect/EffectItemNumber.h"
#include "effect/ScriptMovement.h"

using namespace Effect;

namespace {

// Installs a script engine for one test and takes it out again in the destructor. The engine is
// held by ScriptMovement itself, so a lambda left installed would keep references to locals of a
// test that has ended, also when a fatal assertion returns early.
struct EngineScope {
    explicit EngineScope(ScriptMovement::Engine engine) { ScriptMovement::setEngine(std::move(engine)); }
    ~EngineScope() { ScriptMovement::setEngine({}); }
};

} // namespace

TEST(ScriptMovementTest, HeaderDirectivesSetTheMovement)
{
    // Declared before the scope: locals are destroyed in reverse order, so the engine that refers
    // to this vector is removed first.
    std::vector<std::optional<std::string>> asked;
    EngineScope scope({[&](const std::optional<std::string>& key) {
                           asked.push_back(key);
                           if (key && *key == "nope")
                               throw std::runtime_error("not found script plugin.");
                           return std::shared_ptr<Plugin::ScriptPlugin>();
                       },
        {}});
    ScriptMovement movement(u"弾む");
    EXPECT_EQ(std::u16string(movement.name), u"弾む");
    // Mixes both line endings and puts spaces around one value, since the header must be read
    // either way. The directive between the block comment marks must have no effect.
    movement.script.text = "--speed:1\r\n--param:15,3\n--param: 2.5 \n--[[\n--twopoint\n]]\n--timecontrol\n"
                          "--label:ラベル\n--information:説明\nreturn 0\n";
    std::u16string label;
    movement.makeScriptParams(&label, std::nullopt);
    EXPECT_EQ(movement.accelerateMode, 1);
    EXPECT_EQ(movement.decelerateMode, 0);
    // Each "--param" line adds one default setting, so "15,3" gives 15 and the 3 does not become a
    // setting of its own.
    EXPECT_EQ(movement.defaultSettings, (std::vector<double>{15, 2.5}));
    EXPECT_EQ(movement.ignoreMidpointsMode, 0); // inside the block comment
    EXPECT_TRUE(movement.timeControl);
    EXPECT_FALSE(movement.anchorAtSections);
    EXPECT_EQ(label, u"ラベル");
    EXPECT_EQ(movement.script.information, u"説明");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].has_value()); // no "--script": the default engine

    // A header failure stops the reading with one warning; what came before it stays.
    FilesTest::LogCatcher log;
    ScriptMovement broken(u"壊れ");
    // The second line fails because x is not a number. The first line is already applied by then,
    // and the third is not reached.
    broken.script.text = "--twopoint\n--speed:x\n--timecontrol\n";
    // A null label pointer is allowed when the caller has no use for the label. The given key must
    // reach the engine unchanged, which the last line checks.
    broken.makeScriptParams(nullptr, std::string("lua"));
    EXPECT_EQ(broken.ignoreMidpointsMode, 2);
    EXPECT_FALSE(broken.timeControl);
    const auto warnings = log.of("WARN");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].text.find("script params load faild [壊れ]"), std::string::npos);
    EXPECT_EQ(asked.back(), std::optional<std::string>("lua"));
}

TEST(ScriptMovementTest, FailingScriptsEvaluateToZero)
{
    int runs = 0;
    // Only the evaluating function is set, as no header is read here. It fails on its second run,
    // so one movement is seen both working and failing.
    EngineScope scope({{}, [&](const ScriptMovement&, const EffectItemNumber& item, const SectionTime& time,
                               const ObjectFrame&) -> double {
                           if (++runs == 2)
                               throw std::runtime_error("attempt to call a nil value");
                           return item.value(0) + time.elapsed;
                       }});
    ScriptMovement movement(u"m");
    EffectItemNumber item(nullptr, u"X", 0, -100, 100, 1);
    item.setMovement(movement);
    item.values = {10, 20};
    ObjectFrame frame;
    frame.end = 100;
    FilesTest::LogCatcher log;
    // Value 10 plus 5 elapsed gives 15.
    EXPECT_EQ(item.getValueAtFrame(frame, 5), 15);
    // The same call now fails inside the script: the result is 0, not the item's own value 10, and
    // the exception does not reach the caller.
    EXPECT_EQ(item.getValueAtFrame(frame, 5), 0);
    ASSERT_EQ(log.of("WARN").size(), 1u);
    EXPECT_EQ(log.of("WARN")[0].text, "script exception: attempt to call a nil value");
}
