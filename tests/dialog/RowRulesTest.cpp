// What each row accepts on OK, and the tooltip of a refusal.
#include "dialog/AviFileSaveDialog.h"
#include "dialog/DialogItemComboBox.h"
#include "dialog/DialogItemNumber.h"
#include "dialog/DialogItemText.h"
#include "dialog/DialogTemplate.h"
#include "dialog/DialogTestSupport.h"

using namespace DialogTest;

namespace {

// Each kind selects one way of building the row in submit; Text and RequiredText differ only in
// the last constructor argument, which makes an empty text a refusal.
enum class Kind { Integer, Number, Name, Folder, MoveFrame, Text, RequiredText };

// One row of that kind labelled "v", answered once with the text; the refusal text, or
// "accepted".
std::string submit(Kind kind, const std::string& typed)
{
    Dialog::DialogTemplate dialog;
    dialog.title = u"T";
    // The limits given here are the ones the expected range texts quote, so both change together.
    // The text rows start out as "x", so an empty answer has to replace something before it can be
    // judged.
    switch (kind) {
    case Kind::Integer: dialog.addInteger(u"v", 0, 0, 360); break;
    case Kind::Number: dialog.addNumber(u"v", 1.0, 0.001, 1000.0); break;
    case Kind::Name: dialog.addNameText(u"v", u""); break;
    case Kind::Folder: dialog.add(std::make_unique<Dialog::DialogItemNameFolderComboBox>(u"v", u"")); break;
    case Kind::MoveFrame: dialog.addMoveFrameText(u"v", u""); break;
    case Kind::Text: dialog.addLabeledText(u"v", u"x"); break;
    case Kind::RequiredText: dialog.add(std::make_unique<Dialog::DialogItemText>(u"v", u"x", true)); break;
    }
    // The value goes in as JSON text.
    std::string escaped;
    for (char c : typed) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        // Without the cast, the bytes of a non-ASCII character would be negative where char is
        // signed and would be taken for control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            escaped += code;
            // Skips the append below, which would put the raw control character in after its code.
            continue;
        }
        escaped += c;
    }
    // No button is named, so the row is filled in and OK is pressed. After a refusal no further
    // answer is left and the dialog ends as cancelled, which makes create return false.
    answers(R"([{"dialog": "T", "rows": {"v": ")" + escaped + R"("}}])");
    if (dialog.create())
        return "accepted";
    // The refusal is read from a static function, not from the row, so it has to be fetched before
    // another dialog runs.
    return utf8(Dialog::DialogItem::lastRefusal());
}

} // namespace

TEST(RowRules, EachRowAcceptsItsValuesAndNamesWhatItRefuses)
{
    const std::string range = "値が不正です (0 - 360)";
    const std::string chars = "使用できない文字が含まれています   \\ / :*? \"'<>|%=,.";
    // Differs from the text above by the missing backslash, which a folder row accepts between two
    // names. At the start, at the end or doubled it leaves an empty name and gives the format
    // refusal instead.
    const std::string folderChars = "使用できない文字が含まれています   / :*? \"'<>|%=,.";
    const std::string format = "フォーマットが正しくありません";
    struct Case {
        Kind kind;
        const char* typed;
        std::string expected;
    };
    // Text that gives no usable number, such as an empty field, eleven digits or "nan", is refused
    // with the same range text as a number outside the limits. Spaces around a number are
    // accepted. A move-frame value needs digits on both sides of its point and may end in a small
    // f, not a capital one.
    const Case cases[] = {
        {Kind::Integer, "360", "accepted"},
        {Kind::Integer, "400", range},
        {Kind::Integer, "", range},
        {Kind::Integer, "99999999999", range},
        {Kind::Number, " 29.97 ", "accepted"},
        {Kind::Number, "0", "値が不正です (0.001 - 1000)"},
        {Kind::Number, "nan", "値が不正です (0.001 - 1000)"},
        {Kind::Name, "scene", "accepted"},
        {Kind::Name, "", "必須項目です"}, // a name row is always required
        {Kind::Name, "a.b", chars},
        {Kind::Name, "a/b", chars},
        {Kind::Name, "a\tb", chars}, // control characters could break the files names go into
        {Kind::Folder, "a\\b", "accepted"},
        {Kind::Folder, "", "accepted"},
        {Kind::Folder, "\\a", format},
        {Kind::Folder, "a\\", format},
        {Kind::Folder, "a\\\\b", format},
        {Kind::Folder, "a.b", folderChars},
        {Kind::Folder, "a\nb", folderChars},
        {Kind::MoveFrame, "5", "accepted"},
        {Kind::MoveFrame, "1.5", "accepted"},
        {Kind::MoveFrame, "30f", "accepted"},
        {Kind::MoveFrame, "1.", "値が不正です"},
        {Kind::MoveFrame, ".5", "値が不正です"},
        {Kind::MoveFrame, "5F", "値が不正です"},
        {Kind::MoveFrame, "", "必須項目です"},
        {Kind::Text, "", "accepted"},
        {Kind::RequiredText, "", "必須項目です"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(submit(c.kind, c.typed), c.expected) << int(c.kind) << " '" << c.typed << "'";
}

TEST(RowRules, ARefusedOkKeepsTheValuesOfTheRowsBeforeIt)
{
    Dialog::DialogTemplate dialog;
    dialog.title = u"T";
    auto* first = dialog.addInteger(u"a", 1, 0, 10);
    auto* second = dialog.addInteger(u"b", 1, 0, 10);
    // The rows are converted and checked in order: a takes 7 and passes, b takes 70 and fails its
    // limit of 10. A false result therefore does not mean that the rows still hold their old
    // values.
    answers(R"([{"dialog": "T", "rows": {"a": "7", "b": "70"}}])");
    EXPECT_FALSE(dialog.create());
    EXPECT_EQ(first->value, 7);
    EXPECT_EQ(second->value, 70); // converted, then refused for its range
}

TEST(RowRules, ListBoxSelectKeepsTheSelectionForATextThatIsNoChoice)
{
    Dialog::DialogItemListBox list(u"L", 1);
    list.addItem(u"a");
    list.addItem(u"b");
    // The capital letter matters: "B" does not match the item "b", so index 1 stays selected.
    list.select(u"B");
    EXPECT_EQ(list.selected, 1);
    list.select(u"a");
    EXPECT_EQ(list.selected, 0);
}

TEST(RowRules, AviSettingsPreselectTheNamesAndStoreTheChoice)
{
    struct Case {
        const char16_t* video;
        const char* answer;
        const char16_t* expected;
    };
    // The cases in turn: a known name confirmed unchanged, a name that is not kept and comes back
    // as RGB24bit, a new choice stored on OK, and a new choice dropped by Cancel.
    const Case cases[] = {
        {u"YUY2", R"([{"dialog": "AVI", "button": "OK"}])", u"YUY2"},
        {u"RGBA64bit(PA64)", R"([{"dialog": "AVI"}])", u"RGB24bit"},
        {u"RGB24bit", R"([{"dialog": "AVI", "rows": {"Video": "YUY2", "Audio": "PCM(float)32bit"}}])", u"YUY2"},
        {u"YUY2", R"([{"dialog": "AVI", "rows": {"Video": "RGBA32bit"}, "button": "Cancel"}])", u"YUY2"},
    };
    for (const Case& c : cases) {
        Dialog::AviFileSaveDialog dialog;
        dialog.title = u"AVI";
        std::u16string video = c.video, audio = u"PCM16bit";
        answers(c.answer);
        dialog.show(nullptr, video, audio);
        EXPECT_EQ(utf8(video), utf8(c.expected)) << c.answer;
        EXPECT_TRUE(dialog.centre); // two rows
    }
}

TEST(RowRules, AKeyRowTakesTheKeyPressedWithItsModifiers)
{
    // The row starts with a code already set, so the first two cases can show that a modifier
    // pressed alone leaves it as it was.
    Dialog::DialogItemKeyCode row(0x4041);
    struct Case {
        uint32_t key;
        bool ctrl, shift, alt;
        int32_t code;
    };
    // The key sits in the low byte and the modifiers in the bits above it: 0x53 with Ctrl gives
    // 0x4053, and with Shift and Alt as well 0x7053.
    const Case cases[] = {
        {16, false, true, false, 0x4041}, // Shift alone changes nothing
        {17, true, false, false, 0x4041},
        {0x53, true, false, false, 0x4053},
        {0x53, true, true, true, 0x7053},
        {0xE8, false, false, false, 0}, // a key without a name: no key
    };
    // All cases press keys in the same row, so each starts from the code the last one left. The
    // two modifier cases have to stay first, as they expect the initial 0x4041.
    for (const Case& c : cases) {
        row.keyPressed(c.key, c.ctrl, c.shift, c.alt);
        EXPECT_EQ(row.code, c.code) << c.key;
    }

    // Pressed in the real field.
    Dialog::DialogTemplate dialog;
    dialog.title = u"T";
    auto* key = dialog.add(std::make_unique<Dialog::DialogItemKeyCode>(0));
    key->label = u"キー";
    // The key is named as text here and must end in the same code as the direct call with 0x53 and
    // Ctrl above.
    answers(R"([{"dialog": "T", "rows": {"キー": "Ctrl+S"}}])");
    EXPECT_TRUE(dialog.create());
    EXPECT_EQ(key->code, 0x4053);
}
