/*
 * Checks how edits are recorded, undone and saved, and what closing an edit sets off. Each edit
 * declares an UpdateSection, passes it to beginEdit and opens an undo step. Existing objects are
 * recorded before they change, so that the step holds the old state. When the section is destroyed
 * the step is committed, the flags set on the section are acted on and the lock is released, also
 * when an exception ends the block. Results are read back from the saved project text, the history
 * counters and the events raised.
 */
#include "EditTestSupport.h"

#include "edit/EffectManager.h"

namespace {

using namespace EditTest;
using Edit::ObjectRef;

class TransactionTest : public EditServiceTest {
protected:
    std::u16string path(const char* name) { return FilesTest::wide(data + "/" + name); }
    // Comparing the whole saved text catches a difference in any value that gets written, not just
    // in the ones a test thought of. The target name must not show up in the text, since files
    // with different names are compared.
    std::string saved(const char* name)
    {
        service->getProject().save(path(name));
        return readText(path(name));
    }
    // An object made the way the create command records it.
    ObjectRef create(int layer, int start, int end)
    {
        // The step is committed when this section goes out of scope on return, so a caller sees a
        // finished edit.
        Edit::UpdateSection section;
        service->beginEdit(section);
        section.rebuildScene = true;
        section.openUndoStep();
        auto& scene = *service->getCurrentScene();
        auto object = scene.createObjectWithEffect(kImage, layer, start, end);
        // Creation is recorded after the fact, because there is no object to record before it.
        undo->addObjectCreate(object);
        return object;
    }
};

TEST_F(TransactionTest, UndoAndRedoRestoreTheSavedTextExactly)
{
    auto a = create(0, 0, 29);
    auto b = create(1, 40, 59);
    const std::string start = saved("0.tvp2");

    // Move to another layer and frame.
    {
        Edit::UpdateSection section;
        service->beginEdit(section);
        section.rebuildScene = true;
        section.openUndoStep();
        // Recorded before start, end and layer change; recorded later, the step would hold the new
        // values and undo would do nothing.
        undo->addObjectUpdate(a);
        a->start = 100;
        a->end = 129;
        service->getCurrentScene()->placeObject(a, 3);
    }
    const std::string moved = saved("1.tvp2");
    // A key point and an effect value with it.
    {
        Edit::UpdateSection section;
        service->beginEdit(section);
        section.openUndoStep();
        undo->addObjectSection(b);
        // Frame 50 lies inside the object's range of 40 to 59. The effect value set below belongs
        // to the same step, so one undo has to take back both.
        b->addSection(50, nullptr);
        auto& x = static_cast<DrawOutput&>(*b->effects[1]).x;
        x.setValue(0, 12.5);
    }
    const std::string sectioned = saved("2.tvp2");
    // Deleted.
    {
        Edit::UpdateSection section;
        service->beginEdit(section);
        section.rebuildScene = true;
        section.openUndoStep();
        undo->addObjectDelete(b);
        service->getCurrentScene()->unplaceObject(*b);
    }
    const std::string deleted = saved("3.tvp2");
    // Makes sure that deleting shows in the text; otherwise the undo checks below would prove
    // nothing.
    EXPECT_NE(deleted, sectioned);

    // The history now holds five steps: two creations, the move, the key point and the deletion.
    // Three undos go back to the state right after the creations.
    undo->undo();
    EXPECT_EQ(saved("u3.tvp2"), sectioned);
    undo->undo();
    EXPECT_EQ(saved("u2.tvp2"), moved);
    undo->undo();
    EXPECT_EQ(saved("u1.tvp2"), start);
    undo->redo();
    EXPECT_EQ(saved("r1.tvp2"), moved);
    undo->redo();
    undo->redo();
    EXPECT_EQ(saved("r3.tvp2"), deleted);
    // Nothing is left to redo, and the extra call must leave the project as it is.
    undo->redo();
    EXPECT_EQ(saved("r4.tvp2"), deleted);
    // Undo after redo undoes the same step again; creating takes the object off its layer.
    undo->undo();
    // Together with the call above, four undos take back the deletion, the key point, the move and
    // the creation of b. The reference still holds the object, whose layer of -1 means that it is
    // not placed.
    undo->undo();
    undo->undo();
    undo->undo();
    EXPECT_EQ(b->layer, -1);
    // Redo puts the same object back rather than a new one, so the old reference sees its layer
    // return to 1.
    undo->redo();
    EXPECT_EQ(b->layer, 1);
}

TEST_F(TransactionTest, HistoryRulesAndTheModifiedFlag)
{
    undo->undoMax = 3;
    for (int i = 0; i < 4; ++i)
        create(i, 0, 9);
    // Four creations with room for three steps: the oldest step is dropped, but its object stays
    // on layer 0.
    EXPECT_EQ(undo->history()->steps.size(), 3u);
    EXPECT_TRUE(undo->isModified());
    undo->undo();
    undo->undo();
    // A new edit after two undos discards the undone steps, so nothing can be redone.
    create(5, 0, 9);
    EXPECT_EQ(undo->history()->undone, 0u);
    EXPECT_FALSE(undo->canRedo());

    // A step that changed nothing leaves no trace.
    undo->setModified(false);
    auto a = service->getCurrentScene()->getLayerEntry(0).objects.front();
    {
        Edit::UpdateSection section;
        service->beginEdit(section);
        section.openUndoStep();
        // The object is recorded but never changed, so closing the section drops the step and
        // leaves the modified flag alone.
        undo->addObjectUpdate(a);
    }
    EXPECT_FALSE(undo->isModified());

    // Saves to other files do not make the edits safe; a save to the project's own file does.
    create(6, 0, 9);
    ASSERT_TRUE(service->saveProject(path("backup.tvp2"), true));
    EXPECT_TRUE(undo->isModified());
    // From here on the save target and the project's own path agree, which is what lets the save
    // clear the flag.
    service->getProject().path = path("own.tvp2");
    ASSERT_TRUE(service->saveProject(path("own.tvp2"), false));
    EXPECT_FALSE(undo->isModified());
    EXPECT_EQ(service->projectHistory().getList().front(), path("own.tvp2"));

    // A maximum of 0 turns the history off, and the steps already held go as well.
    undo->undoMax = 0;
    create(7, 0, 9);
    EXPECT_TRUE(undo->history()->steps.empty());
}

TEST_F(TransactionTest, ScenesKeepSeparateHistories)
{
    create(0, 0, 9);
    // Undo works on the history of the current scene, so the undo in scene 1 must not take back
    // the creation in scene 0.
    service->updateScene(1);
    create(0, 0, 9);
    undo->undo();
    service->updateScene(0);
    EXPECT_EQ(undo->history()->undone, 0u);
    EXPECT_EQ(service->getCurrentScene()->getLayerEntry(0).objects.size(), 1u);
}

TEST_F(TransactionTest, EndOfTransactionRebuildsCommitsAndNotifies)
{
    auto a = create(0, 0, 9);
    std::vector<Edit::Object*> focusEvents;
    int frameEvent = -1;
    auto* events = Event::EventService::get();
    events->addListener<Event::kFocusObjectChanged>(this, [&](const Event::ObjectRef& o) { focusEvents.push_back(o.get()); });
    events->addListener<Event::kFrameChanged>(this, [&](int frame) { frameEvent = frame; });
    // Set directly, so no focus event has been raised yet.
    service->getCurrentScene()->focusObject = a;
    // A command that throws after recording still leaves its step, and the lock is free.
    try {
        // The throw below destroys the section while the stack unwinds, and that is where the step
        // is committed and the events are sent.
        Edit::UpdateSection section;
        service->beginEdit(section);
        section.rebuildScene = true;
        section.frameChanged = true;
        section.openUndoStep();
        undo->addObjectDelete(a);
        service->getCurrentScene()->unplaceObject(*a);
        service->getCurrentScene()->cursorFrame = 7;
        throw std::runtime_error("late failure");
    } catch (const std::runtime_error&) {
    }
    // One event with a null object: the focused object was deleted, so closing the edit clears the
    // focus and says so.
    EXPECT_EQ(focusEvents, std::vector<Edit::Object*>{nullptr});
    EXPECT_EQ(frameEvent, 7);
    EXPECT_FALSE(service->getCurrentScene()->focusObject);
    // One step for the creation and one for the deletion whose command threw.
    EXPECT_EQ(undo->history()->steps.size(), 2u);
    Edit::EditService::ReadTransaction read;
    service->beginRead(read);
    EXPECT_TRUE(read.scene);
    // The listeners capture locals of this body and must be gone before those are.
    events->removeListeners(this);
}

TEST_F(TransactionTest, TextWindowUndoTakesOnlyItsOwnItemStep)
{
    auto a = create(0, 0, 9);
    {
        Edit::UpdateSection section;
        service->beginEdit(section);
        section.openUndoStep();
        Edit::EffectManager::setFilterEffect(*a, Undo::effectAccess().findEffect(kBlur));
    }
    auto& blur = static_cast<BlurFilter&>(*a->effects[2]);
    // Written outside any step, so the history knows nothing of this value; it is simply the text
    // that undo has to return to.
    blur.note.text = u"あいうえお";
    {
        Edit::UpdateSection section;
        service->beginEdit(section);
        section.openUndoStep();
        undo->addEffectUpdate(a->effects[2]);
        blur.note.text = u"あいXえお";
    }
    // The latest step changed only the note, so asking on behalf of another item of the same
    // effect is refused and nothing is undone.
    EXPECT_FALSE(undo->undoText(&blur.size));
    EXPECT_EQ(undo->history()->undone, 0u);
    EXPECT_TRUE(undo->undoText(&blur.note));
    EXPECT_EQ(blur.note.text, u"あいうえお");
    EXPECT_FALSE(undo->undoText(&blur.note)); // the step before is not a text step
    EXPECT_TRUE(undo->redoText(&blur.note));
    EXPECT_EQ(blur.note.text, u"あいXえお");
}

TEST_F(TransactionTest, FrameTextsAndFrameRates)
{
    create(0, 0, 999);
    auto& scene = *service->getCurrentScene();
    // 30000/1001 is about 29.97 frames a second. From frame 100, "1" adds 29.97, rounded to 30,
    // and "1.5" adds 44.96, rounded to 45.
    scene.videoRate = 30000;
    scene.videoScale = 1001;
    struct Case {
        const char16_t* text;
        int expected;
    };
    // A trailing f counts frames instead of seconds. An empty, negative, fractional-frame or far
    // too large text is refused and the cursor stays at 100.
    const Case cases[] = {{u"5f", 105}, {u"1", 130}, {u"1.5", 145}, {u"f", 100}, {u"1.5f", 100}, {u"-1", 100},
        {u"", 100}, {u"99999999999f", 100}};
    for (const auto& c : cases) {
        service->setCurrentFrame(100);
        service->parseFrameText(c.text, 1);
        EXPECT_EQ(scene.cursorFrame, c.expected) << System::WideToUtf8(c.text);
    }
    service->setCurrentFrame(-5);
    EXPECT_EQ(scene.cursorFrame, 0);
    // The object ends at frame 999, and the cursor is held between 0 and that frame.
    service->setCurrentFrame(5000);
    EXPECT_EQ(scene.cursorFrame, 999);
    // The fraction is not reduced: one decimal gives tenths, so 1.5 becomes 15/10, while a whole
    // rate keeps a scale of 1.
    EXPECT_EQ(Edit::EditService::getFrameRateRational(1.5), std::make_pair(15, 10));
    EXPECT_EQ(Edit::EditService::getFrameRateRational(30.0), std::make_pair(30, 1));
    EXPECT_EQ(Edit::EditService::getFrameRateRational(12.5), std::make_pair(125, 10));
}

TEST_F(TransactionTest, ScenesDuplicateAndDelete)
{
    service->hooks.inputString = [](const std::u16string&, std::u16string& text) {
        text = u"copy";
        return true;
    };
    // Scenes 0 to 4 exist now, so the duplicate gets id 5.
    for (int id = 1; id <= 4; ++id)
        service->getProject().getOrCreateScene(id);
    create(0, 0, 9);
    service->getProject().getScene(2)->createObjectWithEffect(kImage, 0, 5, 9);
    service->duplicateScene(2);
    auto copy = service->getProject().getScene(5);
    ASSERT_TRUE(copy);
    // The copy goes right behind scene 2 in the display order, at 3, and the scenes after it each
    // move up by one.
    EXPECT_EQ(copy->displayOrder, 3);
    EXPECT_EQ(copy->name, u"copy");
    EXPECT_EQ(service->getProject().getScene(3)->displayOrder, 4);
    EXPECT_EQ(service->getProject().getScene(4)->displayOrder, 5);
    EXPECT_EQ(copy->getLayerEntry(0).objects.size(), 1u);

    // Scene 0 cannot be deleted; it is also where the editor goes when the current scene is
    // deleted.
    service->deleteScene(0);
    EXPECT_TRUE(service->getProject().getScene(0));
    service->updateScene(3);
    service->deleteScene(3);
    EXPECT_EQ(service->getCurrentScene()->id, 0);
    EXPECT_FALSE(service->getProject().getScene(3));
}

TEST_F(TransactionTest, LoadingReportsFailuresAndKeepsTheProjectUsable)
{
    EXPECT_FALSE(service->loadProject(path("missing.tvp2"), false, true));
    FilesTest::writeBytes(data + "/bad.tvp2", "[scene.0]\nscene=0\nvideo.width=1\n");
    EXPECT_FALSE(service->loadProject(path("bad.tvp2"), false, true));
    // After a failed load there still has to be a current scene, numbered 0, for the editor to
    // work on.
    EXPECT_TRUE(service->getCurrentScene());
    EXPECT_EQ(service->getCurrentScene()->id, 0);

    create(0, 0, 9);
    service->getProject().save(path("good.tvp2"));
    ASSERT_TRUE(service->loadProject(path("good.tvp2"), false, true));
    EXPECT_EQ(service->getProject().path, path("good.tvp2"));
    EXPECT_EQ(service->getCurrentScene()->getLayerEntry(0).objects.size(), 1u);
}

TEST_F(TransactionTest, ProjectLoadHandlersRunAfterTheLockIsReleased)
{
    // A handler restores its own data into the project: it must be free to read and edit.
    std::vector<bool> editing;
    size_t objects = 0;
    Event::EventService::get()->addListener<Event::kProjectLoaded>(this, [&] {
        editing.push_back(service->isEditing());
        objects = service->getCurrentScene()->getLayerEntry(0).objects.size();
    });
    create(0, 0, 9);
    service->getProject().save(path("good.tvp2"));
    service->clearProject();
    // Clearing the project raises the event once, outside any edit.
    EXPECT_EQ(editing, std::vector<bool>{false});
    ASSERT_TRUE(service->loadProject(path("good.tvp2"), false, true));
    // The load adds two more calls to the one from clearProject(), and the lock is free in each.
    EXPECT_EQ(editing, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(objects, 1u); // the loaded scene is current when the handlers run
    Event::EventService::get()->removeListeners(this);
}

} // namespace

namespace {

TEST_F(TransactionTest, AThrowingListenerNeitherEscapesNorKeepsTheLock)
{
    auto* events = Event::EventService::get();
    int layerCalls = 0;
    // This listener fails first; the layer listener and the lock release that come after it must
    // still happen.
    events->addListener<Event::kObjectsChanged>(this, [](const Event::ObjectRef&) { throw std::runtime_error("pane"); });
    events->addListener<Event::kLayerSettingsChanged>(this, [&] { ++layerCalls; });
    service->hooks.refreshSetting = [] { throw std::runtime_error("settings"); };
    // The section closes inside the macro, so whatever its listeners throw is raised there. An
    // exception leaving a destructor normally ends the program, so it has to be caught before
    // that.
    EXPECT_NO_THROW({
        Edit::UpdateSection section;
        service->beginEdit(section);
        section.objectChanged = true;
        section.layerChanged = true;
        section.refreshSetting = true;
    });
    EXPECT_EQ(layerCalls, 1);
    EXPECT_FALSE(service->isEditing());
    Edit::UpdateSection again;
    service->beginEdit(again); // would block if the lock were still held
    events->removeListeners(this);
}

} // namespace
