// The scene settings dialog and the frame-length dialog that keeps seconds and frames in step.
#include "dialog/DialogItemNumber.h"
#include "dialog/DialogTestSupport.h"
#include "dialog/FrameLengthDialog.h"
#include "dialog/SceneDialog.h"

using namespace DialogTest;

namespace {

// Records both fields after each synchronisation.
struct FrameProbe : Dialog::FrameLengthDialog {
    // Lets the dialog handle the message first, so the texts read afterwards are already in step.
    // The result is passed on unchanged, which keeps the dialog behaving as it does without the
    // probe.
    bool procMessage(Platform::DialogHost& dialog, const Dialog::DialogMessage& message) override
    {
        const bool handled = FrameLengthDialog::procMessage(dialog, message);
        // Messages can arrive before the rows have their controls; until both exist there is
        // nothing to read.
        if (framesRow->control && secondsRow->control) {
            frames = utf8(framesRow->control->text());
            seconds = utf8(secondsRow->control->text());
        }
        return handled;
    }
    // The last texts seen, kept here so that the tests can compare them after show has returned.
    std::string frames, seconds;
};

} // namespace

TEST(SceneDialog, ShowsTheValuesAndRefusesOutOfRangeOnesWithTheirRange)
{
    struct Case {
        const char* row;
        const char* typed;
        const char* refusal;
    };
    // Each case changes one row and leaves the others at valid values, so the refusal can only
    // come from that row. Most values lie just past a limit, such as 31 below 32 and 16385 above
    // 16384.
    const Case cases[] = {
        {"解像度", "31,360", "値が不正です (32 - 16384)"},
        {"解像度", "640,16385", "値が不正です (32 - 16384)"},
        {"フレームレート", "0", "値が不正です (0.001 - 1000)"},
        {"フレームレート", "1000.5", "値が不正です (0.001 - 1000)"},
        {"サンプリングレート", "0", "値が不正です (1 - 3072000)"},
        {"サンプリングレート", "3072001", "値が不正です (1 - 3072000)"},
        {"名前", "", "必須項目です"},
    };
    for (const Case& c : cases) {
        Dialog::SceneDialog dialog;
        dialog.title = u"シーンの設定";
        // Passing a name gives the dialog its name row, which the last case needs; with a null
        // pointer the row is left out.
        std::u16string name = u"Root";
        int32_t width = 1920, height = 1080, rate = 30, scale = 1, audio = 44100;
        answers(std::string(R"([{"dialog": "シーンの設定", "rows": {")") + c.row + R"(": ")" + c.typed + R"("}}])");
        EXPECT_FALSE(dialog.show(&name, &width, &height, &rate, &scale, &audio)) << c.row << c.typed;
        EXPECT_EQ(utf8(Dialog::DialogItem::lastRefusal()), c.refusal) << c.row << c.typed;
        EXPECT_EQ(width, 1920); // cancelled after the refusal: nothing written back
    }
}

TEST(SceneDialog, NewProjectShowsTheDefaultsAndTakesTheAnswer)
{
    Dialog::SceneDialog dialog;
    dialog.title = u"プロジェクトを新規作成";
    int32_t width = 1920, height = 1080, rate = 30, scale = 1, audio = 44100;
    LogCapture log;
    answers(R"([{"dialog": "プロジェクトを新規作成",
                 "rows": {"解像度": "640,360", "フレームレート": "12.5", "サンプリングレート": "48000"}}])");
    // All values come back through the pointers. The rate is returned as a fraction: 12.5 has one
    // decimal, so it becomes 125 over 10, while the 30 over 1 passed in is shown as plain 30.
    ASSERT_TRUE(dialog.show(nullptr, &width, &height, &rate, &scale, &audio));
    EXPECT_NE(logText(log).find("解像度=1920,1080\nフレームレート=30\nサンプリングレート=44100"), std::string::npos)
        << logText(log);
    EXPECT_EQ(dialog.items.size(), 3u); // no name row
    EXPECT_EQ((std::vector<int32_t>{width, height, rate, scale, audio}), (std::vector<int32_t>{640, 360, 125, 10, 48000}));
}

TEST(SceneDialog, ARateLeftAsShownKeepsItsExactFraction)
{
    // 10/3 shows as 3.333333; left alone it stays 10/3, typed anew it is what was typed.
    struct Case {
        std::string rows;
        int32_t rate, scale;
    } cases[] = {
        {"{}", 10, 3},
        {R"({"フレームレート": "3.333333"})", 10, 3},
        {R"({"フレームレート": "3.5"})", 35, 10},
    };
    for (const auto& c : cases) {
        Dialog::SceneDialog dialog;
        dialog.title = u"シーンの設定";
        int32_t width = 640, height = 360, rate = 10, scale = 3, audio = 48000;
        // Empty rows confirm the dialog untouched. Typing 3.333333, the very text on show, also
        // counts as unchanged and keeps 10 over 3; only a different text such as 3.5 is converted,
        // here to 35 over 10.
        answers(R"([{"dialog": "シーンの設定", "rows": )" + c.rows + "}]");
        ASSERT_TRUE(dialog.show(nullptr, &width, &height, &rate, &scale, &audio)) << c.rows;
        EXPECT_EQ(rate, c.rate) << c.rows;
        EXPECT_EQ(scale, c.scale) << c.rows;
    }
}

TEST(FrameLengthDialog, SecondsAndFramesFollowEachOtherAtTheSceneRate)
{
    struct Case {
        const char* row;
        const char* typed;
        const char* frames;
        const char* seconds;
    };
    // The rate is 30000/1001, about 29.97 frames a second. 10 seconds make 299.7 frames, shown as
    // 300, and the typed 10 is not rewritten to the 10.01 seconds that 300 frames last. Seconds
    // that give no usable frame count leave the frames field empty and the typed text in place.
    const Case cases[] = {
        {"秒数指定", "10", "300", "10"},              // 299.7 rounded
        {"フレーム数指定", "300", "300", "10.01"},
        {"秒数指定", "abc", "", "abc"},               // a letter clears the frames
        {"秒数指定", "1e300", "", "1e300"},           // frames beyond any integer
        {"秒数指定", "inf", "", "inf"},
    };
    for (const Case& c : cases) {
        FrameProbe dialog;
        dialog.title = u"指定時間に移動";
        int32_t frames = 0;
        // Cancel ends every case the same way, including those whose empty frames field would
        // refuse OK; only the texts recorded by the probe are compared.
        answers(std::string(R"([{"dialog": "指定時間に移動", "rows": {")") + c.row + R"(": ")" + c.typed +
                R"("}, "button": "Cancel"}])");
        dialog.show(30000, 1001, frames);
        EXPECT_EQ(dialog.frames, c.frames) << c.typed;
        EXPECT_EQ(dialog.seconds, c.seconds) << c.typed;
    }
}

TEST(FrameLengthDialog, OpensWithTheGivenFramesAndEnterConfirms)
{
    FrameProbe dialog;
    dialog.title = u"オブジェクトの長さを変更";
    int32_t frames = 90;
    // Enter takes the place of the OK button, which this dialog does not show. The 90 frames come
    // back unchanged, and at 30 frames a second the seconds field reads 3 without anything being
    // typed.
    answers(R"([{"dialog": "オブジェクトの長さを変更", "button": "Enter"}])");
    EXPECT_TRUE(dialog.show(30, 1, frames));
    EXPECT_EQ(frames, 90);
    EXPECT_EQ(dialog.seconds, "3");
    EXPECT_FALSE(dialog.showOk);
    EXPECT_FALSE(dialog.centre);

    FrameProbe refused;
    refused.title = u"T";
    // The letter in the seconds clears the frames, so this Enter goes through the same check as OK
    // and fails; with no answer left the dialog is cancelled.
    answers(R"([{"dialog": "T", "rows": {"秒数指定": "x"}, "button": "Enter"}])");
    EXPECT_FALSE(refused.show(30, 1, frames)); // the empty frames field refuses OK
}
