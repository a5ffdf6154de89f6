// The dialogs the edit service asks through its hooks, as start-up binds them.
#include "dialog/DialogTestSupport.h"
#include "dialog/EditDialogs.h"

using namespace DialogTest;

TEST(EditDialogs, TheAliasFolderIsCheckedAndKeptWithBackslashes)
{
    Edit::EditService::Hooks hooks;
    Dialog::bindEditDialogs(hooks);
    std::u16string name = u"old", label;
    // The answers are used up one by one as the dialog refuses them: a dot in the name, a doubled
    // backslash in the label, then a line break in it. The last two give no name, so the ab typed
    // in the second must survive the refusals.
    answers(R"([{"dialog": "エイリアスを作成 - 図形", "rows": {"エイリアス名": "a.b", "ラベル": "x\\y"}},
                {"dialog": "エイリアスを作成 - 図形", "rows": {"エイリアス名": "ab", "ラベル": "x\\\\y"}},
                {"dialog": "エイリアスを作成 - 図形", "rows": {"ラベル": "x\\y\n"}},
                {"dialog": "エイリアスを作成 - 図形", "rows": {"ラベル": "x\\y"}}])");
    ASSERT_TRUE(hooks.aliasDialog(u"エイリアスを作成 - 図形", name, label));
    EXPECT_EQ(utf8(name), "ab");
    EXPECT_EQ(utf8(label), "x\\y");

    answers(R"([{"dialog": "エイリアスを作成 - 図形", "button": "Cancel"}])");
    name = u"kept";
    // After Cancel the caller's name must be untouched, whatever the dialog held.
    EXPECT_FALSE(hooks.aliasDialog(u"エイリアスを作成 - 図形", name, label));
    EXPECT_EQ(utf8(name), "kept");
}

TEST(EditDialogs, TheSaveAsDialogOffersProjectsAndAddsTheirExtension)
{
    Edit::EditService::Hooks hooks;
    Dialog::bindEditDialogs(hooks);
    answers(R"([{"dialog": "save", "path": "/tmp/p/new"}])");
    // value_or turns a cancelled dialog into an empty path, which then fails the comparison and
    // does not throw.
    EXPECT_EQ(utf8(hooks.saveFileDialog(u"").value_or(u"")), "/tmp/p/new.tvp2");
    answers(R"([{"dialog": "save", "button": "Cancel"}])");
    EXPECT_FALSE(hooks.saveFileDialog(u"/tmp/p/old.tvp2"));
}
