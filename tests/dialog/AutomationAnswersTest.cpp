// The answers file of an automation run: steps and answers, and a malformed file.
#include "dialog/DialogTestSupport.h"

using namespace DialogTest;

// Entries with menu, key or show become steps, and entries with dialog become answers kept apart
// from them. The six entries here give three steps and three answers.
TEST(AutomationAnswers, ReadsStepsInOrderAndAnswersByTitleFirstComeFirstServed)
{
    Platform::AutomationAnswers answers;
    ASSERT_TRUE(answers.parse(R"([{"menu": ["ファイル", "終了"]}, {"dialog": "A", "rows": {"x": "1"}},
        {"key": "Ctrl+S"}, {"dialog": "A", "button": "Cancel"}, {"show": ["ファイル"]},
        {"dialog": "L", "list": [{"line": 2, "set": "k"}, {"line": 0, "check": true}, {"sort": 1}]}])"));
    ASSERT_EQ(answers.steps().size(), 3u);
    EXPECT_EQ(answers.steps()[0].labels, (std::vector<std::u16string>{u"ファイル", u"終了"}));
    EXPECT_EQ(answers.steps()[1].key, u"Ctrl+S");
    EXPECT_EQ(answers.steps()[2].kind, Platform::AutomationStep::Kind::Show);
    EXPECT_EQ(answers.take(u"A")->rows.size(), 1u);
    // take hands out an answer and removes it, so the second call for the same title gets the
    // second entry and the third call gets nothing.
    EXPECT_EQ(answers.take(u"A")->button, u"Cancel");
    EXPECT_FALSE(answers.take(u"A"));
    EXPECT_EQ(answers.take(u"L")->list.size(), 3u);
}

TEST(AutomationAnswers, AMalformedFileIsLoggedAtErrorAndGivesNothing)
{
    // In order: no JSON at all, an object in place of the array, a number where a row needs text,
    // text where a menu needs an array, an unknown key, and text where a check needs true or
    // false.
    const char* malformed[] = {
        "not json",
        R"({"dialog": "A"})",
        R"([{"dialog": "A", "rows": {"x": 1}}])",
        R"([{"menu": "ファイル"}])",
        R"([{"something": 1}])",
        R"([{"dialog": "A", "list": [{"check": "yes"}]}])",
    };
    for (const char* text : malformed) {
        Platform::AutomationAnswers answers;
        // Good content is loaded first, so the empty result below proves that a failed parse also
        // drops what was held before.
        ASSERT_TRUE(answers.parse(R"([{"dialog": "A"}, {"key": "Ctrl+N"}])"));
        // Hooked in after the good parse, so the single line expected comes from the malformed
        // one.
        PlatformLog log;
        EXPECT_FALSE(answers.parse(text)) << text;
        EXPECT_TRUE(answers.empty()) << text;
        ASSERT_EQ(log.lines.size(), 1u) << text;
        EXPECT_EQ(log.levels[0], 4) << text; // ERROR
        EXPECT_NE(log.lines[0].find("automation answers malformed, ignored"), std::string::npos) << log.lines[0];
    }
}
