// How a template dialog lays itself out and which keys end it.
#include <QWidget>

#include "dialog/DialogItemComboBox.h"
#include "dialog/DialogItemNumber.h"
#include "dialog/DialogItemStatic.h"
#include "dialog/DialogItemText.h"
#include "dialog/DialogTemplate.h"
#include "dialog/DialogTestSupport.h"

using namespace DialogTest;

namespace {

// Records what the layout decided, as the window stands after it.
struct Probe : Dialog::DialogTemplate {
    // The results are copied into members here, while the dialog exists, because the tests read
    // them after create() has returned.
    void onCreated() override
    {
        hasOk = false;
        for (const auto& control : dialog()->controls())
            if (control->id() == Dialog::kCommandOk && control->kind() == Platform::DialogControlKind::Button)
                hasOk = true;
        outer = dialog()->outerRect();
        clientWidth = dialog()->clientWidth();
    }
    bool hasOk = false;
    Platform::DialogRect outer;
    int clientWidth = 0;
};

} // namespace

TEST(TemplateLayout, RowsAndButtonModeDecideOkButtonCentringAndEnter)
{
    // In mode 0 the rows decide: one ordinary row gives no OK button and lets Enter submit, while
    // two rows or one row with a preset height give a centred dialog with an OK button that Enter
    // does not submit. Mode 1 forces the second result on a single row, mode 2 forces the first on
    // two rows, and mode 3 centres without an OK button and without submitting.
    struct Case {
        const char* name;
        int rows;
        bool presetHeight;
        int buttonMode;
        bool ok, centred, enterSubmits;
    };
    const Case cases[] = {
        {"one row", 1, false, 0, false, false, true},
        {"two rows", 2, false, 0, true, true, false}, // EnableEnterSubmit is 0
        {"one row of its own height", 1, true, 0, true, true, false},
        {"mode 1", 1, false, 1, true, true, false},
        {"mode 2", 2, false, 2, false, false, true},
        {"mode 3", 1, false, 3, false, true, false},
    };
    for (const Case& c : cases) {
        Probe probe;
        probe.title = u"T";
        probe.buttonMode = c.buttonMode;
        for (int i = 0; i < c.rows; ++i) {
            if (c.presetHeight)
                probe.addMargin(40);
            else
                probe.addLabeledText(u"L" + System::Utf8ToWide(std::to_string(i)), u"x");
        }
        // The same scripted Enter is given to every case, so the return value of create() tells
        // whether Enter submits.
        answers(R"([{"dialog": "T", "button": "Enter"}])");
        const bool submitted = probe.create();
        EXPECT_EQ(probe.hasOk, c.ok) << c.name;
        EXPECT_EQ(probe.centre, c.centred) << c.name;
        EXPECT_EQ(submitted, c.enterSubmits) << c.name;
    }
}

TEST(TemplateLayout, WidthIsAtLeastTheWidestRowWithLabelsAndTheGivenWidth)
{
    Probe narrow;
    narrow.title = u"T";
    narrow.addLabeledText(u"名前", u"");
    answers("[]");
    narrow.create();
    // The fixed parts add up to 332. The comparison is strict because the label text itself must
    // add some width on top of them.
    EXPECT_GT(narrow.clientWidth, 300 + 24 + 8); // 300, the label column (label + 8), the margins

    Probe wide;
    wide.title = u"T";
    wide.addLabeledText(u"名前", u"");
    wide.create(900);
    EXPECT_EQ(wide.clientWidth, 900);
}

TEST(TemplateLayout, TitleShowsItsFirst63UnitsWithoutSplittingACharacter)
{
    Dialog::DialogTemplate dialog;
    dialog.title = std::u16string(70, u'あ');
    EXPECT_EQ(dialog.shownTitle(), std::u16string(63, u'あ'));
    // A pair that would be cut after its first half goes whole or not at all.
    dialog.title = std::u16string(62, u'a') + u"\U0001F600" + u"b";
    // The 62 letters fill units 0 to 61 and the pair takes units 62 and 63. A plain cut at 63
    // would keep half of the pair, so the title ends at 62 units instead.
    EXPECT_EQ(dialog.shownTitle(), std::u16string(62, u'a'));
}

TEST(TemplateLayout, ADialogLargerThanItsOwnerStaysOnTheOwnerAtLeftAndTop)
{
    QWidget owner;
    // Far smaller than the dialog, so plain centring would put the dialog's left and top edges
    // outside the owner.
    owner.setGeometry(200, 150, 60, 40);
    owner.show();
    Probe probe;
    probe.title = u"T";
    probe.addLabeledText(u"a", u"");
    probe.addLabeledText(u"b", u""); // two rows: centred over the owner
    answers("[]");
    probe.create(0, &owner);
    EXPECT_GE(probe.outer.x, owner.frameGeometry().x());
    EXPECT_GE(probe.outer.y, owner.frameGeometry().y());
    // Confirms the precondition: without a dialog wider than its owner, the two position checks
    // above would prove little.
    EXPECT_GT(probe.outer.width, owner.frameGeometry().width());
}

TEST(TemplateLayout, AnExceptionFromAButtonIsShownAndTheDialogGoesOn)
{
    struct Thrower : Dialog::DialogTemplate {
        // Presses the first added button from inside creation, so the exception is raised before
        // the scripted answer is taken. The answer must still be able to accept the dialog
        // afterwards.
        void onCreated() override { dialog()->command(Dialog::kCommandFirstButton, 0, nullptr); }
    } dialog;
    dialog.title = u"T";
    dialog.addLabeledText(u"a", u"");
    dialog.addButton([] { throw std::runtime_error("button failed"); });
    LogCapture log;
    answers(R"([{"dialog": "T"}])");
    EXPECT_TRUE(dialog.create());
    EXPECT_NE(logText(log).find("show exception dialog.\nbutton failed"), std::string::npos) << logText(log);
}

TEST(TemplateLayout, AutomationLogsTheRowsAndTheRefusalThenTakesTheNextAnswer)
{
    Dialog::DialogTemplate dialog;
    dialog.title = u"角度";
    auto* angle = dialog.addInteger(u"基準角度", 90, 0, 360);
    LogCapture log;
    // The range is 0 to 360, so 400 and 361 are both refused, the latter by one. Each refusal uses
    // up one answer, and the third one, 45, is accepted.
    answers(R"([{"dialog": "角度", "rows": {"基準角度": "400"}}, {"dialog": "角度", "rows": {"基準角度": "361"}},
                {"dialog": "角度", "rows": {"基準角度": "45"}}])");
    EXPECT_TRUE(dialog.create());
    EXPECT_EQ(angle->value, 45);
    const std::string text = logText(log);
    EXPECT_NE(text.find("automation dialog [角度]\n基準角度=90"), std::string::npos) << text;
    const size_t first = text.find("automation refused [角度] 値が不正です (0 - 360)");
    ASSERT_NE(first, std::string::npos) << text;
    // The search starts one character after the first hit, so a single logged refusal cannot
    // satisfy both checks.
    EXPECT_NE(text.find("automation refused [角度] 値が不正です (0 - 360)", first + 1), std::string::npos) << text;
    EXPECT_NE(text.find("automation answer [角度] OK"), std::string::npos) << text;
}
