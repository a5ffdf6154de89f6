// Edit sections as general plugins use them: the table functions on a real edit service,
// one undo step per section, handles checked against the live objects, and the requests
// that must be refused instead of waiting for ever.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "edit/EditTestSupport.h"
#include "platform/ui/MainThread.h"
#include "plugin/CommonEditAccess.h"
#include "plugin/CommonEditSection.h"
#include "plugin/CommonPluginService.h"
#include "plugin/PluginLibrary.h"
#include "system/ExceptionBox.h"
#include "system/Log.h"

namespace {

using EditTest::kBlur;

std::function<void(EDIT_SECTION*)> sectionBody;
void trampoline(EDIT_SECTION* section) { sectionBody(section); }

// An object without a frame list (its length comes from the caller): image input, two
// blurs (範囲 1 and 2), standard output.
const char kAlias[] =
    "[Object]\r\n"
    "[Object.0]\r\neffect.name=画像ファイル\r\n"
    "[Object.1]\r\neffect.name=ぼかし\r\n範囲=1\r\n"
    "[Object.2]\r\neffect.name=ぼかし\r\n範囲=2\r\n"
    "[Object.3]\r\neffect.name=標準描画\r\n";

class EditSectionTest : public EditTest::EditServiceTest {
protected:
    void SetUp() override
    {
        EditServiceTest::SetUp();
        Platform::openMainThreadQueue();
        System::Log::setSink([this](const System::Log::Type& type, const char* source, const char* text) {
            if (std::string(type.name) == "WARN")
                warnings.push_back(std::string(source) + ": " + text);
        });
        plugins = std::make_unique<Plugin::CommonPluginService>(nullptr);
    }
    void TearDown() override
    {
        plugins.reset();
        System::Log::setSink({});
        Platform::closeMainThreadQueue();
        EditServiceTest::TearDown();
    }

    void section(std::function<void(EDIT_SECTION*)> body)
    {
        sectionBody = std::move(body);
        plugins->callEditSection(&trampoline);
    }

    bool warned(const std::string& text) const
    {
        for (const auto& line : warnings)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    size_t undoSteps() const { return undo->history() ? undo->history()->steps.size() : 0; }

    std::unique_ptr<Plugin::CommonPluginService> plugins;
    std::vector<std::string> warnings;
};

TEST_F(EditSectionTest, TableFunctionsOnTheirEdgeCases)
{
    section([&](EDIT_SECTION* s) {
        // Length 0 takes its end from the timeline zoom: 800000 / 10000 frames on.
        OBJECT_REF first = s->create_object_from_alias(kAlias, 0, 5, 0);
        ASSERT_NE(first, nullptr);
        const OBJECT_PLACEMENT at = s->get_object_layer_frame(first);
        EXPECT_EQ(at.layer, 0);
        EXPECT_EQ(at.start, 5);
        EXPECT_EQ(at.end, 85);

        OBJECT_REF far = s->create_object_from_alias(kAlias, 2, 200, 101);
        EXPECT_EQ(s->get_object_layer_frame(far).end, 300);
        // The object at the frame, or else the next one after it.
        EXPECT_EQ(s->lookup_object(2, 100), far);
        EXPECT_EQ(s->lookup_object(2, 301), nullptr);
        EXPECT_EQ(s->lookup_object(-1, 0), nullptr);

        // "name:1" is the second effect of that name holding the item.
        ASSERT_TRUE(s->write_item_value(first, u"ぼかし:1", u"範囲", "7"));
        const std::string second = s->read_item_value(first, u"ぼかし:1", u"範囲");
        const std::string firstBlur = s->read_item_value(first, u"ぼかし", u"範囲");
        EXPECT_NE(second, firstBlur);
        EXPECT_EQ(std::stod(second), 7.0);
        EXPECT_EQ(std::stod(firstBlur), 1.0);
        EXPECT_EQ(s->read_item_value(first, u"ぼかし:2", u"範囲"), nullptr);
        // A suffix that is no number belongs to the name.
        EXPECT_EQ(s->read_item_value(first, u"ぼかし:x", u"範囲"), nullptr);

        // One shared result text: the alias pointer now shows the item value.
        const char* alias = s->export_object_alias(first);
        ASSERT_NE(alias, nullptr);
        EXPECT_EQ(std::string(alias).rfind("[Object]\r\nframe=5,85\r\n", 0), 0u) << alias;
        const char* value = s->read_item_value(first, u"ぼかし", u"範囲");
        EXPECT_EQ(alias, value);
        EXPECT_EQ(std::string(alias), firstBlur);

        // Onto its own place, onto a layer that does not exist yet, and onto an overlap.
        EXPECT_TRUE(s->place_object(first, 0, 5));
        EXPECT_TRUE(s->place_object(first, 40, 5));
        EXPECT_EQ(s->get_object_layer_frame(first).layer, 40);
        EXPECT_FALSE(s->place_object(first, 2, 250));
        EXPECT_FALSE(s->place_object(first, 2, -1));
        EXPECT_EQ(s->get_object_layer_frame(first).layer, 40);
    });
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(EditSectionTest, HandlesOfRemovedOrUnknownObjectsAreRefused)
{
    OBJECT_REF removed = nullptr;
    section([&](EDIT_SECTION* s) {
        removed = s->create_object_from_alias(kAlias, 0, 0, 10);
        OBJECT_REF kept = s->create_object_from_alias(kAlias, 1, 0, 10);
        s->remove_object(removed);
        EXPECT_EQ(s->lookup_object(0, 0), nullptr);
        EXPECT_EQ(s->lookup_object(1, 0), kept);
    });
    int notAnObject[16] = {};
    const OBJECT_REF madeUp = reinterpret_cast<OBJECT_REF>(notAnObject);
    warnings.clear();
    section([&](EDIT_SECTION* s) {
        for (OBJECT_REF handle : {removed, madeUp}) {
            const OBJECT_PLACEMENT p = s->get_object_layer_frame(handle);
            EXPECT_EQ(p.layer, -1);
            EXPECT_EQ(p.end, 0);
            const OBJECT_FRAME_INFO f = s->deprecated_get_object_frame_info(handle);
            EXPECT_EQ(f.start, -1);
            EXPECT_FALSE(s->place_object(handle, 3, 0));
            EXPECT_FALSE(s->write_item_value(handle, u"ぼかし", u"範囲", "3"));
            EXPECT_EQ(s->export_object_alias(handle), nullptr);
            s->focus_object(handle);
            EXPECT_EQ(s->focused_object(), nullptr);
        }
        EXPECT_EQ(s->selected_object(-1), nullptr);
        EXPECT_EQ(s->selected_object(s->selected_object_count()), nullptr);
    });
    EXPECT_TRUE(warned("invalid object handle"));
    EXPECT_EQ(std::memcmp(notAnObject, std::vector<int>(16, 0).data(), sizeof(notAnObject)), 0);
}

TEST_F(EditSectionTest, EverythingOfOneSectionIsOneUndoStep)
{
    OBJECT_REF object = nullptr;
    section([&](EDIT_SECTION* s) { object = s->create_object_from_alias(kAlias, 0, 0, 10); });
    const size_t before = undoSteps();
    section([&](EDIT_SECTION* s) {
        EXPECT_TRUE(s->place_object(object, 1, 20));
        EXPECT_TRUE(s->write_item_value(object, u"ぼかし", u"範囲", "9"));
        EXPECT_TRUE(s->place_object(object, 1, 30));
    });
    EXPECT_EQ(undoSteps(), before + 1);
    undo->undo();
    section([&](EDIT_SECTION* s) {
        const OBJECT_PLACEMENT p = s->get_object_layer_frame(object);
        EXPECT_EQ(p.layer, 0);
        EXPECT_EQ(p.start, 0);
        EXPECT_EQ(std::stod(s->read_item_value(object, u"ぼかし", u"範囲")), 1.0);
    });
}

// A fault inside the callback ends the section: what changed before stays as one undo
// step and the edit lock is free again.
TEST_F(EditSectionTest, AFaultingCallbackStillEndsTheTransaction)
{
    OBJECT_REF object = nullptr;
    section([&](EDIT_SECTION* s) { object = s->create_object_from_alias(kAlias, 0, 0, 10); });
    const size_t before = undoSteps();
    sectionBody = [&](EDIT_SECTION* s) {
        s->place_object(object, 3, 0);
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
    };
    EXPECT_THROW(plugins->callEditSection(&trampoline), Plugin::PluginFault);
    EXPECT_FALSE(Plugin::CommonEditSection::isRunning());
    EXPECT_EQ(undoSteps(), before + 1);
    section([&](EDIT_SECTION* s) { EXPECT_EQ(s->get_object_layer_frame(object).layer, 3); });
}

// An object a section makes is recorded by its creation alone: moved and changed in the same
// section, undo takes it off and redo brings it back as the section left it; made and
// removed again, the section leaves no step at all.
TEST_F(EditSectionTest, ObjectsMadeInASectionAreRecordedByTheirCreation)
{
    OBJECT_REF object = nullptr;
    const size_t before = undoSteps();
    section([&](EDIT_SECTION* s) {
        object = s->create_object_from_alias(kAlias, 2, 0, 10);
        EXPECT_TRUE(s->write_item_value(object, u"ぼかし", u"範囲", "9"));
        EXPECT_TRUE(s->place_object(object, 3, 20));
    });
    EXPECT_EQ(undoSteps(), before + 1);
    undo->undo();
    section([&](EDIT_SECTION* s) { EXPECT_EQ(s->lookup_object(3, 0), nullptr); });
    undo->redo();
    section([&](EDIT_SECTION* s) {
        ASSERT_EQ(s->lookup_object(3, 0), object);
        const OBJECT_PLACEMENT p = s->get_object_layer_frame(object);
        EXPECT_EQ(p.start, 20);
        EXPECT_EQ(p.end, 29);
        EXPECT_EQ(std::stod(s->read_item_value(object, u"ぼかし", u"範囲")), 9.0);
    });

    const size_t kept = undoSteps();
    section([&](EDIT_SECTION* s) {
        OBJECT_REF made = s->create_object_from_alias(kAlias, 5, 10, 5);
        EXPECT_TRUE(s->write_item_value(made, u"ぼかし", u"範囲", "4"));
        EXPECT_TRUE(s->place_object(made, 6, 12));
        s->remove_object(made);
    });
    EXPECT_EQ(undoSteps(), kept);
    undo->undo();
    section([&](EDIT_SECTION* s) {
        EXPECT_EQ(s->lookup_object(5, 0), nullptr);
        EXPECT_EQ(s->lookup_object(6, 0), nullptr);
    });
}

// call_edit_section tells whether the main thread ran the section, however the callback
// ended; its failure is shown once.
TEST_F(EditSectionTest, ASectionThatRanIsReportedAsRunHoweverItEnded)
{
    std::vector<std::u16string> errors;
    System::setMessageBoxHandlers({{}, {}, [&](const std::u16string& text) { errors.push_back(text); }, {}});
    EDIT_ACCESS* access = plugins->editAccess().createHandle();
    EDIT_SECTION_CALLBACK faulting = [](EDIT_SECTION*) {
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
    };
    EXPECT_TRUE(access->call_edit_section(faulting));
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(Plugin::CommonEditSection::isRunning());
    static std::atomic<int> runs{0};
    runs = 0;
    EDIT_SECTION_CALLBACK count = [](EDIT_SECTION*) { ++runs; };
    EXPECT_TRUE(access->call_edit_section(count));
    EXPECT_EQ(runs.load(), 1);
    System::setMessageBoxHandlers({});
}

TEST_F(EditSectionTest, RequestsThatCouldNeverBeServedAreRefused)
{
    EDIT_ACCESS* access = plugins->editAccess().createHandle();
    static std::atomic<int> runs{0};
    runs = 0;
    EDIT_SECTION_CALLBACK count = [](EDIT_SECTION*) { ++runs; };

    // Nested: a section asks for another one.
    bool nested = true;
    section([&](EDIT_SECTION*) { nested = access->call_edit_section(count); });
    EXPECT_FALSE(nested);
    EXPECT_TRUE(warned("another edit section runs"));

    // A thread that holds the project (a render) would wait for a main thread that waits
    // for it.
    bool fromReader = true;
    std::thread reader([&] {
        service->editLock().lock_shared();
        fromReader = access->call_edit_section(count);
        service->editLock().unlock_shared();
    });
    reader.join();
    EXPECT_FALSE(fromReader);
    EXPECT_TRUE(warned("the calling thread holds the edit lock"));

    // A worker of the program inside plugin code (a render calling a filter plugin): the
    // main thread may be waiting for that very work.
    bool fromWorker = true;
    std::thread render([&] {
        fromWorker = Plugin::callPluginFunction([&] { return access->call_edit_section(count); },
            "table.func_proc_video", "test", u"x");
    });
    render.join();
    EXPECT_FALSE(fromWorker);
    EXPECT_TRUE(warned("called from a worker of the program"));

    // From another thread: the section runs on the main thread while that thread waits.
    std::atomic<bool> done{false};
    bool fromThread = false;
    std::thread worker([&] {
        fromThread = access->call_edit_section(count);
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_TRUE(fromThread);
    EXPECT_EQ(runs.load(), 1);

    // Served inside a nested loop (a dialog) while the main thread holds the edit lock: the
    // section would wait for its own thread, so it is refused.
    done = false;
    bool duringEdit = true;
    service->editLock().lock();
    std::thread late([&] {
        duringEdit = access->call_edit_section(count);
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    late.join();
    service->editLock().unlock();
    EXPECT_FALSE(duringEdit);
    EXPECT_TRUE(warned("the main thread holds the edit lock"));
    EXPECT_EQ(runs.load(), 1);

    // Once shutdown began: a thread already waiting is released, later requests are
    // refused, and the section that was asked for never runs.
    bool waited = true;
    std::thread waiter([&] { waited = access->call_edit_section(count); });
    while (plugins->editAccess().pendingRequests() == 0)
        std::this_thread::yield();
    plugins->editAccess().beginShutdown();
    waiter.join();
    EXPECT_FALSE(waited);
    EXPECT_FALSE(access->call_edit_section(count));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(runs.load(), 1);
}

TEST_F(EditSectionTest, MenuIndexesOutsideTheListsThrow)
{
    EXPECT_THROW(plugins->importMenuCallback(0), std::runtime_error);
    EXPECT_THROW(plugins->exportMenuCallback(-1), std::runtime_error);
    try {
        plugins->importMenuCallback(int(plugins->importMenus().size()));
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("not found import menu."), std::string::npos);
    }
}

} // namespace
