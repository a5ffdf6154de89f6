// The log window inside the real start-up: its timer, the lines it shows, playback holding
// the view still, the copied text and the display of odd lines.
#include <gtest/gtest.h>

#include "component/LogComponent.h"
#include "component/LogViewControl.h"
#include "component/PanesFixture.h"
#include "platform/ui/AutomationAnswers.h"
#include "system/Log.h"
#include "system/Singleton.h"

namespace {

using Component::LogComponent;

LogComponent& pane() { return *System::Singleton<LogComponent>::get(); }

class LogProgram : public PanesTest::PanesFixture {};

bool shows(const std::string& text)
{
    for (const auto& line : pane().view().shownLines())
        if (line.text.find(text) != std::string::npos)
            return true;
    return false;
}

TEST_F(LogProgram, FollowsTheLogStandsStillWhilePlayingAndCopies)
{
    run([] {
        EXPECT_FALSE(pane().view().timerArmed()); // hidden at first
        ShownPane shown(pane());
        ASSERT_FALSE(pane().isHidden());
        EXPECT_TRUE(pane().view().timerArmed());

        System::Log::warn("LogTest", "first\nsecond");
        pane().view().tick();
        ASSERT_TRUE(shows("first"));
        // A line break makes two lines, the second below the first.
        const auto& lines = pane().view().shownLines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0].text, "second");
        EXPECT_EQ(lines[0].type, &System::Log::WARN);

        // While playing the view stands still; the first tick after stop shows the news.
        scene().playing = true;
        System::Log::info("LogTest", "stop audio player");
        pane().view().tick();
        pane().draw();
        pane().view().tick();
        EXPECT_FALSE(shows("stop audio player"));
        scene().playing = false;
        pane().view().tick();
        EXPECT_TRUE(shows("stop audio player"));
        EXPECT_EQ(pane().view().topLine, pane().view().totalLines - pane().view().visibleLines);

        // Every line, oldest first, each ended by CR LF.
        const std::u16string copied = LogComponent::copyText();
        const size_t a = copied.find(u"first"), b = copied.find(u"second"), c = copied.find(u"stop audio player");
        EXPECT_TRUE(a < b && b < c);
        EXPECT_EQ(copied.substr(copied.size() - 2), u"\r\n");
        EXPECT_EQ(copied.find(u"\n"), copied.find(u"\r\n") + 1);

        // "ログの設定" applies what the dialog confirmed.
        const auto before = System::Logger::get()->settings();
        ASSERT_TRUE(Platform::AutomationAnswers::instance().parse(
            R"([{"dialog":"ログの設定","rows":{"ログウィンドウの最大行数":"300"}}])"));
        EXPECT_TRUE(LogComponent::showLogSettings());
        EXPECT_EQ(System::Logger::get()->settings().maxViewLine, 300);
        EXPECT_EQ(System::Logger::get()->settings().viewLogLevel, before.viewLogLevel);
        System::Logger::get()->setSettings(before);

        // Hidden, the timer stops; shown again, it runs.
        pane().setVisible(false);
        EXPECT_FALSE(pane().view().timerArmed());
        pane().setVisible(true);
        EXPECT_TRUE(pane().view().timerArmed());
    });
}

TEST(LogDisplay, LinesShowWhateverTheyHold)
{
    struct Case {
        std::string line;
        std::u16string shown;
    } cases[] = {
        {"[WARN] [App::<lambda_1a2b>::operator ()] x", u"[WARN] [App::<lambda>] x"},
        {"<lambda_1>::operator () and <lambda_2>::operator ()", u"<lambda> and <lambda>"},
        {"<lambda>::operator ()", u"<lambda>::operator ()"},
        // Bytes that are not UTF-8 show as replacement characters, never as an empty line.
        {"bad \xff\xfe end", u"bad \uFFFD\uFFFD end"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogComponent::displayText(c.line), c.shown) << c.line;
}

} // namespace
