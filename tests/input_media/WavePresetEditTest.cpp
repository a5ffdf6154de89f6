// The waveform display's preset menu inside the program's editing: a choice is one undoable
// edit of the effect's six values that announces the focused object as changed.
#include <gtest/gtest.h>

#include <memory>

#include "edit/EditService.h"
#include "edit/EffectBinding.h"
#include "edit/Scene.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemInteger.h"
#include "effect/object/WaveImageInput.h"
#include "system/EventService.h"
#include "system/FilesTestSupport.h"
#include "undo/UndoService.h"

namespace {

class WavePresetEditTest : public FilesTest::FolderTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and the user document is held before any service is
        // acquired. The current scene can be fetched only once EditService exists.
        FolderTest::SetUp();
        document = System::Config::acquireUserDocument();
        Event::EventService::acquire();
        Undo::UndoService::acquire();
        Edit::bindEffectFramework();
        Edit::EditService::acquire();
        scene = Edit::EditService::get()->getCurrentScene();
        scene->videoRate = 30;
        scene->videoScale = 1;
    }
    void TearDown() override
    {
        // The scene reference is dropped while the services still run. The services and then the
        // document follow in the reverse of the order in which SetUp acquired them.
        scene.reset();
        Edit::EditService::release();
        Undo::UndoService::release();
        Event::EventService::release();
        document.reset();
        FolderTest::TearDown();
    }
    static int32_t integer(Effect::EffectBase& effect, size_t index)
    {
        // The cast is unchecked, so the index must name an integer item: 10 to 13 in this test,
        // while 8 and 9 belong to check().
        return static_cast<Effect::EffectItemInteger*>(effect.items[index])->value;
    }
    static bool check(Effect::EffectBase& effect, size_t index)
    {
        return static_cast<Effect::EffectItemCheck*>(effect.items[index])->value;
    }

    std::shared_ptr<System::IniFile> document;
    Edit::SceneRef scene;
};

TEST_F(WavePresetEditTest, AChosenPresetIsOneUndoableEdit)
{
    auto wave = std::make_shared<Effect::WaveImageInput>();
    auto object = scene->createObject(0, 0, 99);
    object->effects.push_back(wave);
    scene->rebuild();
    scene->focusObject = object;

    // Presets count from zero, so 4 picks the fifth entry.
    wave->runPresetEdit(4); // Type5
    EXPECT_EQ(integer(*wave, 10), 40);
    EXPECT_EQ(integer(*wave, 11), 40);
    EXPECT_EQ(integer(*wave, 12), 80);
    EXPECT_EQ(integer(*wave, 13), 0);
    EXPECT_TRUE(check(*wave, 8));
    EXPECT_TRUE(check(*wave, 9));

    // One undo has to bring back all six values. If each value were recorded as its own edit, this
    // single call would leave some of them at the preset.
    Undo::UndoService::get()->undo();
    for (size_t i = 10; i <= 13; ++i)
        EXPECT_EQ(integer(*wave, i), 0) << i;
    EXPECT_FALSE(check(*wave, 8));
    EXPECT_FALSE(check(*wave, 9));
}

} // namespace
