// The object settings pane inside the running program: which section the rows show, a
// block per effect with a row per item, and value changes that are one undo step and reach
// the same item of the other selected objects.
#include "component/TimelineFixture.h"

#include "component/EffectItemCheckControl.h"
#include "component/EffectItemColorControl.h"
#include "component/EffectItemNumberControl.h"
#include "component/EffectItemPlainControl.h"
#include "component/EffectItemSelectControl.h"
#include "system/Logger.h"
#include "window/ListBox.h"
#include "component/EffectSetting.h"
#include "component/SettingComponent.h"
#include "component/SettingHeader.h"
#include "effect/EffectItemNumber.h"

using namespace TimelineTest;
using Component::SettingComponent;

// Adds nothing to the base fixture. It gives the running-program tests their own suite name, while
// the SettingSection tests below use plain TEST because they call only static functions and need
// no pane.
class SettingPane : public TimelineFixture {};

namespace {

// Called only from inside run() bodies, directly or through the row lookups, so the pane is looked
// up afresh while the program is up.
SettingComponent& settings() { return *System::Singleton<SettingComponent>::get(); }

// Walks the object's effects in order and returns the first number item with this name; a missing
// item or one of another type casts to null and the search goes on. The result is the live item,
// so writing through it changes the object itself without an undo step. Throwing on failure lets
// callers use the reference without a check.
Effect::EffectItemNumber& numberItem(const Edit::ObjectRef& object, std::u16string_view name)
{
    for (const auto& e : object->effects)
        if (auto* item = dynamic_cast<Effect::EffectItemNumber*>(e->findItem(name)))
            return *item;
    throw std::runtime_error("no such item");
}

// Finds a row by the name of the item it edits. A control may have no item, hence the test before
// the name is read. The reference lasts only as long as the row's block, so look the row up again
// after anything that rebuilds the blocks.
Component::EffectItemNumberControl& numberRow(std::u16string_view name)
{
    for (const auto& block : settings().blockList())
        for (const auto& c : block->controls)
            if (c->getItem() && c->getItem()->name == name)
                if (auto* row = dynamic_cast<Component::EffectItemNumberControl*>(c.get()))
                    return *row;
    throw std::runtime_error("no such row");
}

// The expected triple reads as section, nearest key point and number of sections. In mode 2 the
// section is the one holding the frame. In mode 0 it is replaced by the nearest key point, so
// frame 121 gives {1, 1, 3} instead of {0, 1, 3}.
TEST(SettingSection, StateFollowsTheFrame)
{
    Edit::Object object;
    object.start = 100;
    object.end = 199;
    // Boundaries are offsets from the object's start, so they fall on frames 140 and 160. The key
    // points are then at offsets 0, 40, 60 and 100, the last being one past the end frame. The
    // first section's middle is offset 20, frame 120; the last section's is offset 80, frame 180.
    object.sections = {40, 60};
    struct Case {
        const char* name;
        int32_t frame, viewMode;
        Component::SectionState expected;
    } cases[] = {
        {"before the start: the first section", 50, 2, {0, 0, 3}},
        {"first section, before its middle", 119, 2, {0, 0, 3}},
        {"first section, at its middle: a tie keeps the start", 120, 2, {0, 0, 3}},
        {"first section, past its middle", 121, 2, {0, 1, 3}},
        {"on a boundary: the next section", 140, 2, {1, 1, 3}},
        {"last section, past its middle", 190, 2, {2, 3, 3}},
        {"after the end: the last section", 400, 2, {2, 3, 3}},
        {"without sections the nearest key point is shown", 121, 0, {1, 1, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingComponent::sectionAt(object, c.frame, c.viewMode), c.expected) << c.name;
    // An object without boundaries is one section with two key points. The middle of its 150
    // frames is 75, so frame 80 is nearer to the end, key point 1.
    Edit::Object plain;
    plain.start = 0;
    plain.end = 149;
    EXPECT_EQ(SettingComponent::sectionAt(plain, 80, 2), (Component::SectionState{0, 1, 1}));
}

// Mode 0 shows one slider, mode 1 shows two only when there are exactly two values, and mode 2
// shows two as soon as there are two values. The shown index is held within the values: index 3
// with one value becomes 0. With two sliders the second must fit as well, so index 5 with four
// values becomes 2, showing values 2 and 3.
TEST(SettingSection, SlidersPerViewModeAndValueCount)
{
    struct Case {
        int32_t viewMode, values, windowIndex;
        bool two;
        int32_t shown;
    } cases[] = {
        {0, 2, 1, false, 1}, {0, 1, 3, false, 0}, {1, 2, 0, true, 0}, {1, 3, 1, false, 1},
        {2, 1, 2, false, 0}, {2, 2, 0, true, 0}, {2, 4, 2, true, 2}, {2, 4, 5, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.viewMode << " " << c.values << " " << c.windowIndex);
        EXPECT_EQ(Component::EffectItemNumberControl::twoSliders(c.viewMode, c.values), c.two);
        EXPECT_EQ(Component::EffectItemNumberControl::shownIndexFor(c.viewMode, c.values, c.windowIndex), c.shown);
    }
}

TEST(SettingSection, BottomMarginIsAnEighthWithinOneToFourRows)
{
    // An eighth of 800 is 100, above the limit of four rows (4 * 24 = 96). An eighth of 400 is 50
    // and passes unchanged; an eighth of 100 is 12 and is raised to one row, 24.
    EXPECT_EQ(SettingComponent::bottomMargin(800, 24), 96);
    EXPECT_EQ(SettingComponent::bottomMargin(1600, 24), 96);
    EXPECT_EQ(SettingComponent::bottomMargin(400, 24), 50);
    EXPECT_EQ(SettingComponent::bottomMargin(100, 24), 24);
}

TEST(SettingSection, GaugeTimesReadCurrentAndLength)
{
    using Gauge = Component::SettingHeaderGaugeControl;
    // Arguments are frame, object start, length, rate and scale. Frame 45 at 30 per second is 1.5
    // seconds, and 150 frames are 5.
    EXPECT_EQ(Gauge::timeText(45, 0, 150, 30, 1), u"00:01.50 / 00:05.00");
    // A frame before the object's start gives a negative time: 100 - 130 = -30 frames, one second.
    // The length, 4000 / 30 = 133.33 seconds, carries into minutes.
    EXPECT_EQ(Gauge::timeText(100, 130, 4000, 30, 1), u"-00:01.00 / 02:13.33");
    // A rate of zero cannot be divided by, so both times become dashes.
    EXPECT_EQ(Gauge::timeText(0, 0, 150, 0, 1), u"--:--.-- / --:--.--");
}

TEST(SettingSection, HexColoursAndTheSwatchOutline)
{
    using Row = Component::EffectItemColorControl;
    // The digits are read in pairs, and a pair counts up to its first bad character: "f08g0z"
    // gives f0, 08 and 00. A pair that begins with a bad character, as in "ff80g0", rejects the
    // whole text, and so does a missing pair. Surrounding spaces and letter case do not matter.
    struct Case {
        const char16_t* text;
        std::optional<uint32_t> rgb;
    } cases[] = {
        {u"ff8000", 0xff8000}, {u" FF8000 ", 0xff8000}, {u"f08g0z", 0xf00800}, {u"ff80g0", std::nullopt},
        {u"gg8000", std::nullopt}, {u"ff80", std::nullopt}, {u"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Row::parseHex(c.text), c.rgb) << System::WideToUtf8(c.text);
    // The outline has to stand out from the swatch: the two dark colours get a light grey and the
    // brighter ones a dark grey. The value does not simply fall with brightness, since black gets
    // 0.66 but 0x40 grey gets 0.8.
    EXPECT_FLOAT_EQ(Row::outlineGrey(0xff, 0x80, 0x00), 0.2f);
    EXPECT_FLOAT_EQ(Row::outlineGrey(0, 0, 0), 0.66f);
    EXPECT_FLOAT_EQ(Row::outlineGrey(0x80, 0x80, 0x80), 0.2f);
    EXPECT_FLOAT_EQ(Row::outlineGrey(0x40, 0x40, 0x40), 0.8f);
}

TEST_F(SettingPane, TheFocusedObjectShowsABlockPerEffect)
{
    run({{0, 0, 599}, {1, 0, 599}}, [&] {
        Edit::EditService::get()->setFocusObject(at(0));
        settle();
        ASSERT_EQ(settings().target(), at(0));
        const auto& blocks = settings().blockList();
        // The object has two effects but one block: the drawing effect is the companion of the
        // figure and shares its block.
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(std::u16string(blocks[0]->effect->name), u"図形");
        ASSERT_TRUE(blocks[0]->companion);
        EXPECT_EQ(std::u16string(blocks[0]->companion->name), u"標準描画");
        EXPECT_GE(blocks[0]->controls.size(), 4u);
        // The output's rows come first.
        EXPECT_EQ(blocks[0]->controls.front().get(), blocks[0]->findItemControl(&numberItem(at(0), u"X")));
        // The blocks stack under the header: the rows sit inside their block.
        const auto& row = numberRow(u"X");
        EXPECT_GE(row.fullRect.y, blocks[0]->fullRect.y + blocks[0]->headerHeight());
        EXPECT_LE(row.fullRect.y + row.fullRect.height, blocks[0]->fullRect.y + blocks[0]->fullRect.height);

        // An empty reference takes the focus away, which must clear the target and remove the
        // blocks.
        Edit::EditService::get()->setFocusObject({});
        settle();
        EXPECT_FALSE(settings().target());
        EXPECT_TRUE(settings().blockList().empty());
    });
}

TEST_F(SettingPane, ASliderGestureIsOneStepForEverySelectedObject)
{
    run({{0, 0, 599}, {1, 0, 599}}, [&] {
        auto* edit = Edit::EditService::get();
        edit->setFocusObject(at(0));
        select({at(0), at(1)});
        settle();
        auto& slider = numberRow(u"X").startSlider();
        // Everything between beginInteraction and endInteraction belongs to one undo step. Each
        // change starts from the slider's current raw value, so the two steps of 500 add up to
        // 1000 only if raw follows the first change.
        slider.beginInteraction();
        slider.changeRaw(int64_t(slider.raw) + 500);
        slider.changeRaw(int64_t(slider.raw) + 500);
        slider.endInteraction();
        EXPECT_EQ(numberItem(at(0), u"X").values.at(0), 1000);
        EXPECT_EQ(numberItem(at(1), u"X").values.at(0), 1000);
        auto* undo = edit->getUndoService();
        ASSERT_TRUE(undo->canUndo());
        undo->undo();
        settle();
        EXPECT_EQ(numberItem(at(0), u"X").values.at(0), 0);
        EXPECT_EQ(numberItem(at(1), u"X").values.at(0), 0);
        // Nothing is left after a single undo, so the two changes, on two objects, made one step,
        // and setting the focus and selection made none.
        EXPECT_FALSE(undo->canUndo());
        // The row shows what undo wrote back.
        EXPECT_EQ(numberRow(u"X").startSlider().raw, 0);
    });
}

TEST_F(SettingPane, OnlyTheFocusedObjectChangesWithoutASelection)
{
    run({{0, 0, 599}, {1, 0, 599}}, [&] {
        Edit::EditService::get()->setFocusObject(at(0));
        settle();
        auto& slider = numberRow(u"Y").startSlider();
        slider.beginInteraction();
        slider.changeRaw(-250);
        slider.endInteraction();
        // Both objects have a Y item, but the second is neither focused nor selected, so its value
        // must stay 0.
        EXPECT_EQ(numberItem(at(0), u"Y").values.at(0), -250);
        EXPECT_EQ(numberItem(at(1), u"Y").values.at(0), 0);
    });
}

TEST_F(SettingPane, ARowDestroyedInAGestureClosesItsStep)
{
    run({{0, 0, 599}, {1, 0, 599}}, [&] {
        auto* edit = Edit::EditService::get();
        edit->setFocusObject(at(0));
        settle();
        // This reference dies with the row when the focus moves below. The gesture is left without
        // endInteraction on purpose: destroying the row has to end the recording.
        auto& slider = numberRow(u"X").startSlider();
        slider.beginInteraction();
        slider.changeRaw(300);
        // Focus moves on while the drag is held: the row goes with its block.
        edit->setFocusObject(at(1));
        settle();
        auto* undo = edit->getUndoService();
        // A step left open would still be recording here. It must be closed and also kept, so that
        // undo can take the 300 back.
        EXPECT_FALSE(undo->isRecording());
        ASSERT_TRUE(undo->canUndo());
        undo->undo();
        EXPECT_EQ(numberItem(at(0), u"X").values.at(0), 0);
    });
}

TEST_F(SettingPane, AnItemWithoutValuesShowsADisabledSlider)
{
    run({{0, 0, 599}}, [&] {
        Edit::EditService::get()->setFocusObject(at(0));
        settle();
        // Written straight into the item, so the pane is not told and its rows still show the old
        // state until they are rebuilt.
        numberItem(at(0), u"Z").values.clear();
        // The rows are built again from the item as it now is; building must not fail.
        settings().clearBlocks();
        settings().onObjectChanged(at(0));
        auto& row = numberRow(u"Z");
        EXPECT_FALSE(row.startSlider().enabled);
        // The slider is disabled per item: a neighbour in the same block that has values stays
        // usable.
        EXPECT_TRUE(numberRow(u"X").startSlider().enabled);
    });
}

// Same lookup as numberRow, for rows that choose from a list.
Component::EffectItemSelectControl& selectRow(std::u16string_view name)
{
    for (const auto& block : settings().blockList())
        for (const auto& c : block->controls)
            if (auto* row = dynamic_cast<Component::EffectItemSelectControl*>(c.get()); row && row->getItem()->name == name)
                return *row;
    throw std::runtime_error("no such row");
}

TEST_F(SettingPane, AChoiceFromTheListReachesEverySelectedObject)
{
    run({{0, 0, 599}, {1, 0, 599}}, [&] {
        Edit::EditService::get()->setFocusObject(at(0));
        select({at(0), at(1)});
        settle();
        auto& row = selectRow(u"合成モード");
        auto* own = static_cast<Effect::EffectItemSelect*>(row.getItem());
        auto* other = dynamic_cast<Effect::EffectItemSelect*>(at(1)->effects.at(1)->findItem(u"合成モード"));
        ASSERT_TRUE(other);
        const int32_t before = own->value;
        const auto& entries = own->list->getEntries();
        // The entries are ordered by key, so upper_bound gives the one right after the current
        // value. That is the entry one step down the opened list should reach; the assertion below
        // makes sure the current value is not the last.
        auto next = entries.upper_bound(before);
        ASSERT_NE(next, entries.end());
        row.openList();
        ASSERT_TRUE(Window::ListBox::isOpen());
        Window::ListBox::step(1);
        Window::ListBox::choose();
        Window::ListBox::close();
        EXPECT_EQ(own->value, next->first);
        EXPECT_EQ(other->value, next->first);
        EXPECT_EQ(row.button().caption, std::u16string(next->second));
        Edit::EditService::get()->getUndoService()->undo();
        EXPECT_EQ(own->value, before);
        EXPECT_EQ(other->value, before);

        // Lets the pane catch up with the undo before the row is looked up again; the earlier row
        // reference is not used after this.
        settle();

        // A key its list does not hold shows as nothing, and the row is still built.
        auto& again = selectRow(u"合成モード");
        auto* item = static_cast<Effect::EffectItemSelect*>(again.getItem());
        item->value = 9999;
        again.reload();
        EXPECT_EQ(again.button().caption, u"");
        // Showing an unknown key must not alter it: reload only reads the item.
        EXPECT_EQ(item->value, 9999);
    });
}

TEST_F(SettingPane, BlockMenuInitialisesAndRefusesUnsafeDefaultNames)
{
    run({{0, 0, 599}}, [&] {
        Edit::EditService::get()->setFocusObject(at(0));
        settle();
        auto& slider = numberRow(u"X").startSlider();
        slider.beginInteraction();
        slider.changeRaw(700);
        slider.endInteraction();
        ASSERT_EQ(numberItem(at(0), u"X").values.at(0), 700);
        // The entries found below are pointers into this vector, so it has to stay alive and
        // unchanged while they are used. The loop further down assigns to it again, after which
        // init must not be used.
        auto menu = settings().blockList().front()->contextMenu();
        const auto* init = menuEntry(menu, u"設定を初期化");
        ASSERT_TRUE(init && init->action);
        EXPECT_FALSE(menuEntry(menu, u"フィルタ効果を削除")->enabled) << "the first block is no filter to remove";
        init->action();
        settle();
        EXPECT_EQ(numberItem(at(0), u"X").values.at(0), 0);
        Edit::EditService::get()->getUndoService()->undo();
        EXPECT_EQ(numberItem(at(0), u"X").values.at(0), 700);
        settle();

        // Default files are named after the effect: a name that could leave their folder is
        // refused with an error, and nothing is written.
        for (const char16_t* unsafe : {u"../escape", u"a/b", u"a\\b", u"a\nb"}) {
            auto& block = *settings().blockList().front();
            const char16_t* name = block.effect->name;
            // The name is a pointer, so the effect only borrows the literal. It is put back in
            // each pass; otherwise the next pass would save the bad name as the real one.
            block.effect->name = unsafe;
            menu = block.contextMenu();
            const auto* save = menuEntry(menu, u"現在の設定を初期値にする");
            ASSERT_TRUE(save && save->action);
            save->action();
            const auto* reset = menuEntry(menu, u"初期値を標準に戻す");
            reset->action();
            block.effect->name = name;
            EXPECT_TRUE(logHas("invalid name.")) << System::WideToUtf8(unsafe);
        }
        // This is where "../escape" would end up if joined to a directory directly under the test
        // folder.
        EXPECT_FALSE(std::filesystem::exists(folder / "escape.effect"));
    });
}

TEST_F(SettingPane, ACheckPressOnTheRowTogglesEverySelectedObjectInOneStep)
{
    run({{0, 0, 599}, {1, 0, 599}}, [&] {
        Edit::EditService::get()->setFocusObject(at(0));
        select({at(0), at(1)});
        settle();
        Component::EffectItemCheckControl* row = nullptr;
        for (const auto& c : settings().blockList().front()->controls)
            if (auto* r = dynamic_cast<Component::EffectItemCheckControl*>(c.get()); r && r->getItem()->name == u"角を丸くする")
                row = r;
        ASSERT_TRUE(row);
        auto value = [](const Edit::ObjectRef& o) {
            return static_cast<Effect::EffectItemCheck*>(o->effects.front()->findItem(u"角を丸くする"))->value;
        };
        ASSERT_FALSE(value(at(0)));
        // Calls the row's handler directly, without a mouse event. The objects and the row's own
        // check must follow at once, since nothing settles before they are read.
        row->pressHandler();
        EXPECT_TRUE(value(at(0)));
        EXPECT_TRUE(value(at(1)));
        EXPECT_TRUE(row->check().checked);
        // One undo gives both objects their old value back, so the toggle was a single step.
        Edit::EditService::get()->getUndoService()->undo();
        EXPECT_FALSE(value(at(0)));
        EXPECT_FALSE(value(at(1)));
    });
}

} // namespace
