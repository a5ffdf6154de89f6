// The boxes: what they log, how long their texts get, and their answers.
#include "dialog/DialogTestSupport.h"
#include "dialog/MessageBox.h"
#include "system/ExceptionBox.h"

using namespace DialogTest;

// The cut may land one unit earlier than the limit. In the second case 1022 x's are followed by a
// character of two UTF-16 units, so a cut at 1023 would keep only its first half, and the expected
// text ends at 1022.
TEST(MessageBox, ErrorTextsAreCutAt1023UnitsNeverInsideACharacter)
{
    struct Case {
        std::u16string text;
        size_t shown;
    };
    const Case cases[] = {
        {std::u16string(2000, u'x'), 1023},
        {std::u16string(1022, u'x') + u"\U0001F600" + u"yy", 1022},
        {u"100% done", 9}, // a percent sign in a text stays as it is
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the size check below sees only the box of this text.
        PlatformLog boxes;
        Dialog::showErrorText(c.text);
        ASSERT_EQ(boxes.lines.size(), 1u);
        EXPECT_EQ(boxes.lines[0], "message box [Tarvok Plenar2]\n" + utf8(c.text.substr(0, c.shown)));
    }
}

TEST(MessageBox, FormatsAreTheProgramsAndTheirOutputIsCut)
{
    LogCapture log;
    // The argument holds a percent sign itself: it must arrive as plain text, since only the first
    // string is read as a format.
    Dialog::showError("failed [%s] (%d)", "a%sb", 3);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, "show error dialog.\nfailed [a%sb] (3)");
}

TEST(MessageBox, ConfirmTakesTheAnswerForItsCaptionElseOk)
{
    // One answer is given for two questions. The first confirm uses it up and returns false for
    // Cancel; the second finds none left and counts as OK.
    answers(R"([{"dialog": "Tarvok Plenar2", "button": "Cancel"}])");
    EXPECT_FALSE(Dialog::showConfirm(u"現在の編集データは破棄されますがよろしいですか？"));
    EXPECT_TRUE(Dialog::showConfirm(u"現在の編集データは破棄されますがよろしいですか？"));
}

TEST(MessageBox, TheExitFormAddsTheNoticeAndThePlainFormShowsTheTextAlone)
{
    LogCapture log;
    Dialog::showExceptionExit(std::runtime_error("broken"));
    Dialog::showException(std::runtime_error("broken"));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].text, "show exception dialog.\nbroken\n\nプロジェクトをバックアップしてアプリケーションを終了します");
    EXPECT_EQ(log.lines[1].text, "show exception dialog.\nbroken");
    EXPECT_EQ(log.lines[1].source, "Dialog::showException");
}

TEST(MessageBox, APostWithNoMainLoopToTakeItIsLoggedNotLost)
{
    LogCapture log;
    // False tells the caller that no box will come up; the text then has to be found in the log
    // under the name of the post.
    EXPECT_FALSE(Dialog::postErrorText(u"読み込みに失敗しました"));
    EXPECT_FALSE(Dialog::postException(std::runtime_error("worker failed")));
    const std::string text = logText(log);
    EXPECT_NE(text.find("[Event::postError] 読み込みに失敗しました"), std::string::npos) << text;
    EXPECT_NE(text.find("[Event::postException] worker failed"), std::string::npos) << text;
}

TEST(MessageBox, TheLowerLayersReachTheDialogBoxesOnceBound)
{
    PlatformLog boxes;
    {
        // The binding holds only for this block. Inside it the system layer's box goes through the
        // dialog code and is cut to 1023 units; once it is destroyed the same call shows all 1500.
        Dialog::MessageBoxBinding binding;
        System::showErrorBox(std::u16string(1500, u'x'));
    }
    System::showErrorBox(std::u16string(1500, u'x')); // the fallback: whole
    ASSERT_EQ(boxes.lines.size(), 2u);
    EXPECT_EQ(boxes.lines[0].size(), std::string("message box [Tarvok Plenar2]\n").size() + 1023);
    EXPECT_EQ(boxes.lines[1].size(), std::string("message box [Tarvok Plenar2]\n").size() + 1500);
}
