// The input plugin order dialog's own parts: its settings entry greyed for a reader without
// settings and owned by the dialog's window, and Enter in the extension cell ending the edit
// while Enter does not confirm the dialog.
#include "dialog/InputPluginDialog.h"
#include "dialog/DialogTestSupport.h"

using namespace DialogTest;

namespace {

// A reader without settings and one with; the dialog answered by the list operations.
struct Readers {
    explicit Readers(const std::string& ops, const std::string& button = "OK")
    {
        entries.resize(2);
        entries[0] = {u"Plain Reader", u"abc", u"abc", {}, 0};
        entries[1] = {u"Tuned Reader", u"xyz", u"xyz", [this](void* owner) {
            ++settingsShown;
            settingsOwner = owner;
        }, 1};
        Dialog::InputPluginDialog dialog;
        dialog.title = u"入力プラグインの設定";
        answers(R"([{"dialog": "入力プラグインの設定", "list": )" + ops + R"(, "button": ")" + button + R"("}])");
        confirmed = dialog.show(entries);
        text = logText(log);
    }
    LogCapture log;
    std::vector<Dialog::InputPluginDialog::Entry> entries;
    int settingsShown = 0;
    void* settingsOwner = nullptr;
    bool confirmed = false;
    std::string text;
};

} // namespace

TEST(InputPluginDialog, TheSettingsEntryIsGreyedForAReaderWithoutSettings)
{
    Readers run(R"([{"line": 0, "menu": "プラグインの設定"}, {"line": 1, "menu": "プラグインの設定"}])");
    EXPECT_TRUE(run.confirmed);
    EXPECT_EQ(run.settingsShown, 1);
    // The plugin's own settings window is owned by the dialog of the list.
    EXPECT_NE(run.settingsOwner, nullptr);
    EXPECT_NE(run.text.find("automation context menu entry greyed [プラグインの設定]"), std::string::npos) << run.text;
}

TEST(InputPluginDialog, EnterInTheExtensionCellCommitsItAndLeavesTheDialogOpen)
{
    Readers run(R"([{"line": 0, "type": "*.Foo; *.BAR", "key": "Enter"}])", "Cancel");
    EXPECT_FALSE(run.confirmed);
    EXPECT_NE(run.text.find("automation list [入力プラグインの設定]\nPlain Reader\tfoobar\nTuned Reader\txyz"),
        std::string::npos)
        << run.text;
    // Cancelled: nothing is read back.
    EXPECT_EQ(run.entries[0].extensions, u"abc");
}
