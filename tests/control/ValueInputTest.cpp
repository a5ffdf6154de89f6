// The slider and button input controls: value text, typed values, drag steps and units,
// the parts' layout, and the begin/end bracket around each interaction.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "control/ButtonInputControl.h"
#include "control/SliderInputControl.h"

using namespace ControlTest;

namespace {

class ValueInputTest : public ControlFixture {
public:
    // Builds a slider, lays it out and hooks its callbacks to the log. Each call replaces the
    // slider made before, so a reference from an earlier call must not be used after the next one.
    Control::SliderInputControl& slider(int32_t width = 300)
    {
        holder = std::make_unique<Window::WindowControl*>(nullptr);
        s = std::make_unique<Control::SliderInputControl>(controls(), 10, 10, 24);
        s->setAnchors(10, 10, width, 24);
        s->updateLayout();
        s->resize();
        // The callbacks are set after the layout, so nothing the setup does can reach the log.
        s->onBegin = [this](Control::SliderInputControl&) { log.push_back("begin"); };
        s->onEnd = [this](Control::SliderInputControl&) { log.push_back("end"); };
        s->onValueChanged = [this](Control::SliderInputControl& c) { log.push_back("value " + std::to_string(c.raw)); };
        return *s;
    }
    void TearDown() override
    {
        // The controls are built on the fixture's pane and have to go before the base class takes
        // it down. Left as members, they would last until the fixture itself is destroyed.
        s.reset();
        b.reset();
        ControlFixture::TearDown();
    }
    // The middle of the bar, relative to the pane.
    QPoint barMiddle()
    {
        // fullRect counts from the window, while click, press and drag take positions relative to
        // the pane, hence the subtraction. A slider must exist before this is called.
        const Window::Rect& r = s->bar().fullRect;
        return {r.x - left() + r.width / 2, r.y - top() + r.height / 2};
    }

    std::unique_ptr<Window::WindowControl*> holder;
    std::unique_ptr<Control::SliderInputControl> s;
    std::unique_ptr<Control::ButtonInputControl> b;
    std::vector<std::string> log;
};

} // namespace

TEST_F(ValueInputTest, ValueTextHasTheStepsDecimals)
{
    auto& c = slider();
    // A step of 0.1 gives a scale of 10 and one decimal, so raw counts tenths and 123 reads as
    // 12.3. The case of -5 checks that the minus sign survives although the whole part is zero.
    c.setRange(0, -1000, 1000, 0.1);
    EXPECT_EQ(c.scale, 10);
    EXPECT_EQ(c.decimals, 1);
    for (auto [raw, text] : std::vector<std::pair<int32_t, std::u16string>>{{5, u"0.5"}, {-5, u"-0.5"}, {123, u"12.3"}, {0, u"0.0"}}) {
        c.raw = raw;
        EXPECT_EQ(c.formatValue(), text) << raw;
    }
    c.zeroText = u"なし";
    c.raw = 0;
    // Once a zero text is set, a value of 0 formats as an empty string and no longer as 0.0.
    EXPECT_EQ(c.formatValue(), u"");
}

TEST_F(ValueInputTest, TypedValuesAreClampedAndAnEmptyFieldRestoresTheDefault)
{
    auto& c = slider();
    c.setRange(0, -10000, 10000, 1.0);
    // A click without a drag opens the field; it takes no composed text.
    const QPoint p = barMiddle();
    click(p.x(), p.y());
    ASSERT_TRUE(c.field().visible);
    ASSERT_TRUE(c.field().focused);
    EXPECT_FALSE(widget()->inputMethodQuery(Qt::ImEnabled).toBool());
    type("12345");
    // 12345 is above the upper limit of 10000. The value is limited as it is typed, before Return
    // is pressed.
    EXPECT_EQ(c.raw, 10000);
    // Selects the whole text so that the Backspace after it empties the field in one go, and an
    // empty field puts the value back to 0.
    key(Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
    key(Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(c.raw, 0);
    // Text that is not a number yet changes nothing.
    type("-");
    EXPECT_EQ(c.raw, 0);
    key(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_FALSE(c.field().visible);
    EXPECT_TRUE(c.bar().visible);
    // Closing the field does not rewrite its text from the value, so the unfinished minus sign is
    // still there.
    EXPECT_EQ(c.field().text, u"-");
}

TEST_F(ValueInputTest, DragUnitsFollowTheSpeed)
{
    struct Case {
        int32_t scale;
        float speed;
        int32_t snap, fine;
    };
    // The last case is the slow end. A speed of 0.05 at scale 1 still gives units of 1, since a
    // unit of 0 would leave a drag nothing to step by.
    for (const Case& c : {Case{1000, 3.0f, 2, 1}, Case{1000, 300.0f, 250, 25}, Case{1, 0.05f, 1, 1}}) {
        // Both start at 0, which no case expects, so a result that was never written shows up as a
        // failure.
        int32_t snap = 0, fine = 0;
        Control::SliderInputControl::dragUnits(c.scale, c.speed, snap, fine);
        EXPECT_EQ(snap, c.snap) << c.speed;
        EXPECT_EQ(fine, c.fine) << c.speed;
    }
}

TEST_F(ValueInputTest, ADragSnapsAndShiftRestartsItWithoutAJump)
{
    auto& c = slider();
    c.setRange(0, -1000, 1000, 1.0);
    // Seven pixels at speed 2.5 make 17.5. In units of 2 the nearest multiple is 18; in units of 5
    // the result lies halfway between 15 and 20, and 15 is expected.
    for (auto [snap, expected] : {std::pair{2, 18}, std::pair{5, 15}}) {
        c.setValue(0);
        c.dragSpeed = 2.5f;
        c.snapUnit = snap;
        log.clear();
        const QPoint p = barMiddle();
        press(p.x(), p.y());
        // Past the drag threshold first; the offset counts from the press.
        drag(p.x() + 40, p.y());
        drag(p.x() + 7, p.y());
        EXPECT_EQ(c.raw, expected) << snap;
        release(p.x() + 7, p.y());
        // A release after a drag must not open the field, unlike the click without a drag in the
        // test above.
        EXPECT_FALSE(c.field().visible);
        // Stops the test here if the log is too short, because front and back must not be called
        // on an empty vector.
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log.front(), "begin");
        EXPECT_EQ(log.back(), "end");
        forgetPress();
    }
    // Shift in the middle of a drag: from the current value in fine units.
    c.setValue(0);
    c.dragSpeed = 2.5f;
    c.snapUnit = 1;
    c.fineUnit = 1;
    const QPoint p = barMiddle();
    press(p.x(), p.y());
    drag(p.x() + 40, p.y());
    drag(p.x() + 10, p.y());
    // Ten pixels from the press at 2.5 each, with a snap of 1.
    EXPECT_EQ(c.raw, 25);
    drag(p.x() + 12, p.y(), Qt::LeftButton, Qt::ShiftModifier);
    // Counted from the press, 12 pixels would give 30. Shift makes this point the new origin and
    // keeps the value, so it stays at 25.
    EXPECT_EQ(c.raw, 25);
    drag(p.x() + 15, p.y(), Qt::LeftButton, Qt::ShiftModifier);
    // Three pixels past the new origin, each worth one fine unit: 25 + 3.
    EXPECT_EQ(c.raw, 28);
    release(p.x() + 15, p.y());
}

TEST_F(ValueInputTest, ButtonsStepTheValueAndHideWhenTheFieldIsNarrow)
{
    auto& wide = slider(300);
    wide.setRange(0, 0, 10, 1.0);
    EXPECT_TRUE(wide.minusButton().visible);
    log.clear();
    const Window::Rect& plus = wide.plusButton().fullRect;
    click(plus.x - left() + 2, plus.y - top() + 2);
    EXPECT_EQ(wide.raw, 1);
    // One click gives one whole bracket, with the change of value between begin and end.
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "value 1", "end"}));

    // This destroys the wide slider, so its references are no longer valid from here on.
    auto& narrow = slider(40);
    EXPECT_FALSE(narrow.minusButton().visible);
    narrow.forceButtons = true;
    // forceButtons takes effect when the layout is worked out again, so a resize has to follow it.
    narrow.resize();
    EXPECT_TRUE(narrow.minusButton().visible);
}

TEST_F(ValueInputTest, TheButtonInputTakesTheValueFromThePatternsFirstGroup)
{
    b = std::make_unique<Control::ButtonInputControl>(controls(), 10, 200);
    b->setAnchors(10, 10, 200, 24);
    b->updateLayout();
    b->resize();
    // The group leaves out the hash sign, so the value is the six digits alone while the text
    // keeps the sign.
    b->valuePattern = QRegularExpression("#([0-9a-fA-F]{6})");
    b->setText(u"#000000", true, false);
    EXPECT_EQ(b->value, u"000000");
    click(50, 20);
    ASSERT_TRUE(b->field().focused);
    // A text field takes composed input.
    EXPECT_TRUE(widget()->inputMethodQuery(Qt::ImEnabled).toBool());
    // With the old text selected, what is typed next replaces it and is not added to it.
    key(Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
    type("#12ab34");
    EXPECT_EQ(b->value, u"12ab34");
    type("x");
    // The pattern is not tied to the end of the text, so the extra letter leaves the same six
    // digits matched.
    EXPECT_EQ(b->value, u"12ab34");
    key(Qt::Key_Escape);
    EXPECT_FALSE(b->field().visible);
}
