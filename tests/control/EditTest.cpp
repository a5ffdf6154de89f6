// The text editor through the window layer: keys, characters and clicks as the desktop
// sends them, the clipboard, focus groups, scrolling, and the input method's queries,
// composition and commit.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>

#include "ControlTestSupport.h"
#include "control/EditControl.h"

using namespace ControlTest;

namespace {

class EditTest : public ControlFixture {
public:
    void TearDown() override
    {
        // The editor was built in the pane's container, so it goes before the base class drops the
        // pane.
        edit.reset();
        ControlFixture::TearDown();
    }
    // A focused editor holding text with the caret at the given place.
    Control::EditControl& field(const std::u16string& text, int32_t caret, int32_t height = 30)
    {
        // The new editor is built before the assignment destroys the previous one, so in a loop of
        // cases both are in the container for a moment. References from an earlier call end here.
        edit = std::make_unique<Control::EditControl>(controls(), 10, 10, 400, height);
        edit->setText(text);
        // The click at 12, 12 falls inside the editor and gives it the focus. It also moves the
        // caret, so the wanted place is set afterwards.
        click(12, 12);
        edit->setCaret(caret);
        // Anchor and caret at one place mean an empty selection, so each test starts with nothing
        // selected.
        edit->anchor = edit->caret;
        edit->updateImePosition();
        return *edit;
    }
    void setClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }
    QString clipboard() { return QGuiApplication::clipboard()->text(); }
    // The point inside the pane at which the editor shows a text index.
    QPoint pointOf(int32_t index)
    {
        // The box is in text coordinates. The 4 is the editor's inset and the scroll offset is
        // taken off; fullRect is in window coordinates, so the pane's origin goes too. The y is
        // the middle of the line, which keeps a click clear of its neighbours.
        const auto box = edit->textLayout().caretBox(index);
        return {edit->fullRect.x - left() + 4 + static_cast<int>(box.left) - edit->scrollX,
            edit->fullRect.y - top() + 4 + static_cast<int>(box.top + box.height / 2) - edit->scrollY};
    }
    void sendIme(const QString& preedit, const QString& commit)
    {
        // A preedit without a commit is a composition in progress; an empty preedit with a commit
        // ends it.
        QInputMethodEvent e(preedit, {});
        e.setCommitString(commit);
        QCoreApplication::sendEvent(widget(), &e);
    }

    std::unique_ptr<Control::EditControl> edit;
};

} // namespace

TEST_F(EditTest, KeysAndCharactersEditAsTheyShould)
{
    // This character takes two UTF-16 units and caret places count units, so in x, pair, y the
    // pair covers 1 and 2, and y starts at 3.
    const std::u16string pair = u"\U0001F600";
    struct Case {
        const char* name;
        std::u16string text;
        int32_t caret;
        std::function<void(EditTest&)> input;
        std::u16string result;
        int32_t caretAfter;
    };
    // Where a key has text, it is the control character a desktop sends along, such as 127 for
    // Delete or \b for Backspace. The expected results hold none of them, so a case fails if the
    // editor runs the command and also inserts the character.
    const Case cases[] = {
        {"right moves over a surrogate pair", u"x" + pair + u"y", 1, [](EditTest& t) { t.key(Qt::Key_Right); },
            u"x" + pair + u"y", 3},
        {"left moves over a surrogate pair", u"x" + pair + u"y", 3, [](EditTest& t) { t.key(Qt::Key_Left); },
            u"x" + pair + u"y", 1},
        {"delete removes both halves", u"x" + pair + u"y", 1,
            [](EditTest& t) { t.key(Qt::Key_Delete, Qt::NoModifier, QString(QChar(127))); }, u"xy", 1},
        {"backspace removes both halves", u"x" + pair + u"y", 3,
            [](EditTest& t) { t.key(Qt::Key_Backspace, Qt::NoModifier, "\b"); }, u"xy", 1},
        {"ctrl+delete deletes to the line end", u"ab cd\nef", 1,
            [](EditTest& t) { t.key(Qt::Key_Delete, Qt::ControlModifier, QString(QChar(127))); }, u"a\nef", 1},
        {"shift+delete without selection deletes backwards", u"abc", 2,
            [](EditTest& t) { t.key(Qt::Key_Delete, Qt::ShiftModifier); }, u"ac", 1},
        {"enter inserts a line break", u"ab", 1, [](EditTest& t) { t.key(Qt::Key_Return, Qt::NoModifier, "\r"); },
            u"a\nb", 2},
        {"tab without a group inserts a tab", u"ab", 1, [](EditTest& t) { t.key(Qt::Key_Tab, Qt::NoModifier, "\t"); },
            u"a\tb", 2},
        {"paste normalises line breaks", u"", 0,
            [](EditTest& t) {
                // \r\n must become one break, not two: six units are pasted, five arrive, and the
                // caret ends at 5.
                t.setClipboard(QString::fromUtf16(u"a\r\nb\rc"));
                t.key(Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
            },
            u"a\nb\nc", 5},
        {"end and home", u"ab\ncd", 3,
            [](EditTest& t) {
                // The caret starts at 3, before "cd". End takes it to 5, the x lands there, and
                // Ctrl+Home goes to 0 rather than to the start of the second line.
                t.key(Qt::Key_End);
                t.key(Qt::Key_X, Qt::NoModifier, "x");
                t.key(Qt::Key_Home, Qt::ControlModifier);
            },
            u"ab\ncdx", 0},
    };
    for (const Case& c : cases) {
        // Each case gets a new editor, so no selection or scroll position carries over from the
        // one before.
        auto& e = field(c.text, c.caret);
        c.input(*this);
        EXPECT_EQ(e.text, c.result) << c.name;
        EXPECT_EQ(e.caret, c.caretAfter) << c.name;
    }
}

TEST_F(EditTest, TheInputFilterKeepsOnlyMatchingText)
{
    auto& e = field(u"5", 1);
    e.inputFilter = QRegularExpression("[0-9+-.]");
    e.selectAll();
    type("a");
    // The selection still goes; the letter does not come.
    EXPECT_EQ(e.text, u"");
    // The filter works on single characters: the paste loses its letter and keeps both digits,
    // rather than being refused as a whole.
    setClipboard("1a2");
    key(Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
    EXPECT_EQ(e.text, u"12");
}

TEST_F(EditTest, ClipboardCommandsAndTheEmptySelection)
{
    auto& e = field(u"hello world", 0);
    // Copying with nothing selected must leave the clipboard alone, so a known value is put there
    // first.
    setClipboard("kept");
    key(Qt::Key_C, Qt::ControlModifier, QString(QChar(3)));
    EXPECT_EQ(clipboard(), "kept");
    key(Qt::Key_End, Qt::ShiftModifier);
    key(Qt::Key_C, Qt::ControlModifier, QString(QChar(3)));
    EXPECT_EQ(clipboard(), "hello world");
    // Cutting empties the editor but leaves the text on the clipboard, where Shift+Insert finds it
    // again.
    key(Qt::Key_X, Qt::ControlModifier, QString(QChar(24)));
    EXPECT_EQ(e.text, u"");
    key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(e.text, u"hello world");
}

TEST_F(EditTest, DoubleClickSelectsTheWordThenTheLine)
{
    auto& e = field(u"x = foo(bar) + 1\nnext", 0);
    // Index 9 lies between the b and the a of "bar", so the word has to stop at the brackets on
    // both sides.
    const QPoint p = pointOf(9);
    press(p.x(), p.y());
    release(p.x(), p.y());
    // The second press at the same point makes the double click. click() would not do here, since
    // it clears the remembered press.
    press(p.x(), p.y());
    release(p.x(), p.y());
    EXPECT_EQ(e.selectedText(), u"bar");
    // A third press widens the selection to the line, without its line break.
    press(p.x(), p.y());
    release(p.x(), p.y());
    EXPECT_EQ(e.selectedText(), u"x = foo(bar) + 1");
}

TEST_F(EditTest, LinesUpDownAndPaging)
{
    std::u16string text;
    for (int i = 0; i < 30; ++i)
        text += u"line" + std::u16string(i < 10 ? 1 : 0, u'0') + u"\n";
    auto& e = field(text + u"end", 2, 216);
    // Up on the first line leaves the caret at 2; it does not jump to the start of the text.
    key(Qt::Key_Up);
    EXPECT_EQ(e.caret, 2);
    const int32_t lines = std::max(1, static_cast<int32_t>(208.0f / e.format->getHeight()));
    key(Qt::Key_PageDown);
    EXPECT_EQ(e.textLayout().lineOf(e.caret), lines);
    key(Qt::Key_End, Qt::ControlModifier);
    const int32_t end = e.caret;
    key(Qt::Key_Down);
    EXPECT_EQ(e.caret, end);
    // The view followed the caret to the end.
    EXPECT_GT(e.scrollY, 0);
}

TEST_F(EditTest, TabHandsTheFocusRoundTheGroupAndStaysWhenNoOtherCanTakeIt)
{
    auto group = std::make_shared<Control::EditFocusGroup::Members>();
    Control::EditControl a(controls(), 10, 10, 100, 30), b(controls(), 10, 50, 100, 30), c(controls(), 10, 90, 100, 30);
    a.join(group);
    b.join(group);
    c.join(group);
    // The point 20, 20 lies in a, which spans 10 to 110 across and 10 to 40 down.
    click(20, 20);
    key(Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_TRUE(b.focused);
    EXPECT_FALSE(a.focused);
    // Qt reports Shift+Tab as a key of its own, Backtab, with Shift held.
    key(Qt::Key_Backtab, Qt::ShiftModifier, "\t");
    EXPECT_TRUE(a.focused);
    // With b and c disabled the search goes round the group and ends at a again. Its text stays
    // empty because Tab in a group is used up even when the focus cannot move; without a group it
    // would insert a tab.
    b.enabled = false;
    c.enabled = false;
    key(Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_TRUE(a.focused);
    EXPECT_EQ(a.text, u"");
}

TEST_F(EditTest, ANarrowTextIsCentredWhenAsked)
{
    Control::EditControl e(controls(), 10, 10, 300, 30);
    e.centreX = true;
    e.setText(u"12");
    // Text is drawn at minus scrollX, so a negative value pushes it right, towards the middle.
    EXPECT_LT(e.scrollX, 0);
}

TEST_F(EditTest, TheInputMethodComposesAtTheCaretAndCommitsAsOneEdit)
{
    auto& e = field(u"ab", 1);
    int changes = 0;
    // The counter is attached after field() has set the text, so it sees only the edits made
    // below.
    e.onChange = [&](Control::EditControl&) { ++changes; };
    EXPECT_TRUE(widget()->inputMethodQuery(Qt::ImEnabled).toBool());
    const QRect caret = widget()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const auto box = e.textLayout().caretBox(1);
    // The input method wants widget coordinates, so unlike in pointOf the pane's origin stays in.
    // The inset and the scroll offset are applied in the same way.
    EXPECT_EQ(caret.x(), e.fullRect.x + static_cast<int>(box.left) - e.scrollX + 4);
    EXPECT_EQ(caret.y(), e.fullRect.y + 4 - e.scrollY);
    EXPECT_EQ(caret.height(), static_cast<int>(std::lround(box.height)));
    EXPECT_EQ(widget()->inputMethodQuery(Qt::ImFont).value<QFont>().family(),
        QString::fromStdU16String(e.format->getName()));

    // A composition shows but changes nothing.
    sendIme(QString::fromUtf16(u"にほんご"), {});
    // The composition is kept in preedit, apart from the text, so giving it up needs no undoing
    // and onChange has nothing to report.
    EXPECT_EQ(e.text, u"ab");
    EXPECT_EQ(e.preedit, u"にほんご");
    EXPECT_EQ(changes, 0);
    // It is drawn at the caret, underlined in the text colour.
    const int underline = e.fullRect.y + 4 - e.scrollY + static_cast<int>(std::lround(box.top + box.height)) - 1;
    // The samples start at the caret's left edge and run to the right of it, under the composed
    // characters.
    const int from = e.fullRect.x + 4 - e.scrollX + static_cast<int>(box.left);
    for (int dx : {2, 10, 20})
        EXPECT_TRUE(WindowTest::sameColor(session->pixel(from + dx, underline), style(Window::StyleBrushTable::kText))) << dx;

    sendIme({}, QString::fromUtf16(u"日本語"));
    // Three characters go in at 1, so the caret ends at 4. They count as one change, not three.
    EXPECT_EQ(e.text, u"a日本語b");
    EXPECT_EQ(e.caret, 4);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(e.preedit.empty());
    // The caret the input method sees moved with it.
    EXPECT_GT(widget()->inputMethodQuery(Qt::ImCursorRectangle).toRect().x(), caret.x());
}

TEST_F(EditTest, ANumericFieldAndNoFieldSwitchTheInputMethodOff)
{
    // No editor exists yet, so there is nothing to take composed text.
    EXPECT_FALSE(widget()->inputMethodQuery(Qt::ImEnabled).toBool());
    auto& e = field(u"12", 2);
    // The editor keeps its focus through both changes, so the flag alone turns the answer off and
    // on again.
    e.inputMethodEnabled = false;
    e.updateImePosition();
    EXPECT_FALSE(widget()->inputMethodQuery(Qt::ImEnabled).toBool());
    e.inputMethodEnabled = true;
    e.updateImePosition();
    EXPECT_TRUE(widget()->inputMethodQuery(Qt::ImEnabled).toBool());
    // Focus elsewhere: nothing takes composed text.
    click(600, 500);
    // The click was outside the editor, which spans 10 to 410 across and 10 to 40 down.
    EXPECT_FALSE(e.focused);
    EXPECT_FALSE(widget()->inputMethodQuery(Qt::ImEnabled).toBool());
}

TEST_F(EditTest, ALongTextEditedLaysOutAndDrawsAsAFreshOne)
{
    // Lines of different lengths; the editor keeps the layouts of the lines an edit leaves.
    std::u16string text;
    for (int i = 0; i < 40; ++i)
        text += std::u16string(size_t(i == 30 ? 40 : 5 + (i * 7) % 23), char16_t(u'a' + i % 26)) + u"\n";
    auto& e = field(text, int32_t(text.size() / 2), 200);
    // The caret is in the middle of the text: the first character changes one line, and the return
    // then splits it in two.
    e.onChar(u'x');
    e.onChar(u'\r');
    // The longest line goes: the width must shrink with it.
    const float wide = e.textLayout().width();
    int32_t longest = 0, longestLength = -1;
    // Each line ends in a break and the edits so far were in the middle, so find succeeds every
    // time. Without a final break end would become -1 and the loop would start over from 0.
    for (int32_t start = 0; start < int32_t(e.text.size());) {
        const int32_t end = int32_t(e.text.find(u'\n', size_t(start)));
        if (end - start > longestLength) {
            longest = start;
            longestLength = end - start;
        }
        start = end + 1;
    }
    // The extra 1 takes the line's break as well, so the whole line goes and no empty one stays
    // behind.
    e.deleteText(longest, longest + longestLength + 1);
    e.setCaret(3);
    // Two breaks inside the first line turn it into three, so the lines below it all move down,
    // including those whose layouts are kept.
    e.insertText(u"12\n345\n");
    e.updateScroll();
    e.draw();

    // A layout made in one go from the final text is the reference. The values are compared
    // exactly, so kept and newly made lines must add up to the same numbers.
    Control::EditTextLayout fresh;
    fresh.reset(*e.format, e.text);
    EXPECT_LT(e.textLayout().width(), wide);
    EXPECT_EQ(e.textLayout().width(), fresh.width());
    EXPECT_EQ(e.textLayout().height(), fresh.height());
    // A step of 7 samples places at differing columns throughout the text.
    for (int32_t i = 0; i <= int32_t(e.text.size()); i += 7) {
        EXPECT_EQ(e.textLayout().caretBox(i).left, fresh.caretBox(i).left) << i;
        EXPECT_EQ(e.textLayout().caretBox(i).top, fresh.caretBox(i).top) << i;
    }

    // Drawn as an editor that never saw the edits, at the same scroll position.
    auto grab = [&](const Control::EditControl& c) {
        std::vector<uint32_t> out;
        for (int y = c.fullRect.y; y < c.fullRect.y + c.fullRect.height; ++y)
            for (int x = c.fullRect.x; x < c.fullRect.x + c.fullRect.width; ++x) {
                const Platform::DrawColor p = session->pixel(x, y);
                // Each colour channel becomes 8 bits of one number, so two pictures compare as
                // plain vectors.
                out.push_back(uint32_t(p.r * 255.0f) << 16 | uint32_t(p.g * 255.0f) << 8 | uint32_t(p.b * 255.0f));
            }
        return out;
    };
    const auto edited = grab(e);
    // These are copies because e dies with the reset below.
    const std::u16string shown = e.text;
    const int32_t caret = e.caret, scrollX = e.scrollX, scrollY = e.scrollY;
    edit.reset();
    auto& f = field(shown, caret, 200);
    // The click and the caret in field() can scroll the new editor differently, so the old
    // position is put back before drawing.
    f.scrollX = scrollX;
    f.scrollY = scrollY;
    f.draw();
    EXPECT_EQ(grab(f), edited);
}
