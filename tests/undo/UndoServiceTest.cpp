// The undo service on its own: steps, the undone count, the history limit and the modified
// flag, with a plain counter as the target.
#include <gtest/gtest.h>

#include "system/Config.h"
#include "undo/ColorSettingUndo.h"
#include "undo/UndoService.h"

namespace {

// Drives the undo service against a Counter that holds a single int, so the effect of a step shows
// in one value. The fixture takes the user document first, then acquires the service and gives it
// a history of its own; edit() captures the value, changes it and commits. The tests read the
// counter, the history and the modified flag. The last test records a colour window instead and
// collects the update flags through its own transaction runner.
struct Counter {
    int value = 0;
};

struct CounterData {
    int value = 0;
    void capture(const Counter& c) { value = c.value; }
    void restore(Counter& c, Undo::UpdateFlags& flags) const
    {
        c.value = value;
        flags.objectChanged = true;
    }
    bool operator==(const CounterData&) const = default;
    static void reduce(CounterData&, CounterData&) {}
};

class UndoServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document = System::Config::acquireUserDocument();
        service = Undo::UndoService::acquire();
        service->setHistory(&history);
    }
    void TearDown() override
    {
        Undo::UndoService::release();
        document.reset();
    }
    // One committed step that sets the counter.
    void edit(int value)
    {
        service->openStep();
        auto item = std::make_unique<Undo::UndoItemTemplate<Counter, CounterData>>(counter);
        // The old value has to be captured before the assignment below; taken later, both sides of
        // the step would compare equal and the commit would drop it.
        item->captureBefore();
        service->addItem(std::move(item));
        counter->value = value;
        service->commit();
    }
    std::shared_ptr<System::IniFile> document;
    Undo::UndoService* service = nullptr;
    Undo::UndoHistory history;
    std::shared_ptr<Counter> counter = std::make_shared<Counter>();
};

TEST_F(UndoServiceTest, UndoRedoWalkTheSteps)
{
    edit(1);
    edit(2);
    service->undo();
    EXPECT_EQ(counter->value, 1);
    service->undo();
    EXPECT_EQ(counter->value, 0);
    service->undo(); // nothing left
    EXPECT_EQ(history.undone, 2u);
    service->redo();
    EXPECT_EQ(counter->value, 1);
    service->undo();
    EXPECT_EQ(counter->value, 0);
    service->redo();
    service->redo();
    // Two steps were undone, so this third redo finds nothing and must leave the value at 2.
    service->redo();
    EXPECT_EQ(counter->value, 2);
    EXPECT_EQ(history.undone, 0u);
}

TEST_F(UndoServiceTest, NewStepDropsUndoneStepsAndOldOnes)
{
    service->undoMax = 3;
    for (int i = 1; i <= 4; ++i)
        edit(i);
    // Four commits against a limit of 3 push out the step for 1 and keep 2, 3 and 4.
    EXPECT_EQ(history.steps.size(), 3u);
    service->undo();
    service->undo();
    edit(9);
    // The two undos had undone 4 and 3; the new step replaces them, leaving 2 and 9.
    EXPECT_EQ(history.steps.size(), 2u);
    EXPECT_FALSE(service->canRedo());
}

TEST_F(UndoServiceTest, UnchangedStepIsDroppedAndKeepsTheFlag)
{
    // The counter already holds 0, so the step has equal sides.
    edit(0);
    EXPECT_TRUE(history.steps.empty());
    EXPECT_FALSE(service->isModified());
    edit(5);
    EXPECT_TRUE(service->isModified());
    service->setModified(false);
    // This puts the counter back to 0, yet the flag cleared just before must stay down.
    service->undo();
    EXPECT_FALSE(service->isModified());
}

struct ColorWindow : Component::ColorSettingSource {
    Component::ColorNumbers numbers{};
    Component::ColorNumbers getColorNumbers() const override { return numbers; }
    void setColorNumbers(const Component::ColorNumbers& n) override { numbers = n; }
};

// The colour window's numbers come back with undo and redo and ask the window and the
// settings state to refresh; a step outliving the window restores nothing.
TEST_F(UndoServiceTest, ColorSettingStepRestoresTheWindow)
{
    Undo::UpdateFlags seen;
    service->setTransactionRunner([&](int, const std::function<void(Undo::UpdateFlags&)>& body) {
        // Cleared for each transaction, so that the flags checked later come from the latest undo
        // alone.
        seen = {};
        body(seen);
    });
    auto window = std::make_unique<ColorWindow>();
    service->openStep();
    service->addColorSetting(*window);
    service->commit();
    EXPECT_TRUE(history.steps.empty()); // nothing changed

    service->openStep();
    service->addColorSetting(*window);
    window->numbers[1][2] = 0.5;
    service->commit();
    service->undo();
    EXPECT_EQ(window->numbers, Component::ColorNumbers{});
    EXPECT_TRUE(seen.refreshColorSetting && seen.refreshSettingState);
    service->redo();
    EXPECT_EQ(window->numbers[1][2], 0.5);

    window.reset();
    service->undo();
    // The step still counts as undone, although its window is gone.
    EXPECT_EQ(history.undone, 1u);
}

} // namespace
