// The model and waveform inputs inside the program's editing: the waveform display's preset
// choice is one undoable edit of its six values; the model's information tooltip is its path.
#include <gtest/gtest.h>

#include <memory>

#include "edit/EditService.h"
#include "edit/EffectBinding.h"
#include "edit/Scene.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/InfoToolTip.h"
#include "effect/object/ModelLoad.h"
#include "effect/object/WaveImageInput.h"
#include "system/EventService.h"
#include "system/FilesTestSupport.h"
#include "undo/UndoService.h"

namespace {

// Lets the inputs be edited in the edit service's current scene with a working undo history. The
// services are acquired in SetUp and released in reverse order, after the scene reference taken
// from them is dropped.
class ModelWaveEditTest : public FilesTest::FolderTest {
protected:
    void SetUp() override
    {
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
        scene.reset();
        Edit::EditService::release();
        Undo::UndoService::release();
        Event::EventService::release();
        document.reset();
        FolderTest::TearDown();
    }
    // The cast is unchecked, so the index must belong to an integer item of the effect; an item
    // inserted before it shifts the numbers used in the tests.
    static int32_t integer(Effect::EffectBase& effect, size_t index)
    {
        return static_cast<Effect::EffectItemInteger*>(effect.items[index])->value;
    }
    // As with integer(), the caller has to know that a check item stands at this index.
    static bool check(Effect::EffectBase& effect, size_t index)
    {
        return static_cast<Effect::EffectItemCheck*>(effect.items[index])->value;
    }

    std::shared_ptr<System::IniFile> document;
    Edit::SceneRef scene;
};

TEST_F(ModelWaveEditTest, AChosenPresetIsOneUndoableEdit)
{
    auto wave = std::make_shared<Effect::WaveImageInput>();
    auto object = scene->createObject(0, 0, 99);
    object->effects.push_back(wave);
    scene->rebuild();
    // The preset is applied with the input's object focused, as it would be when chosen in the
    // program.
    scene->focusObject = object;

    // Presets count from 0, so 4 is the fifth. It sets the four integers at 10 to 13 and the two
    // checks at 8 and 9.
    wave->runPresetEdit(4); // Type5
    EXPECT_EQ(integer(*wave, 10), 40);
    EXPECT_EQ(integer(*wave, 11), 40);
    EXPECT_EQ(integer(*wave, 12), 80);
    EXPECT_EQ(integer(*wave, 13), 0);
    EXPECT_TRUE(check(*wave, 8));
    EXPECT_TRUE(check(*wave, 9));

    // A single undo has to restore all six values; had each been recorded as its own step, five
    // would still hold the preset.
    Undo::UndoService::get()->undo();
    for (size_t i = 10; i <= 13; ++i)
        EXPECT_EQ(integer(*wave, i), 0) << i;
    EXPECT_FALSE(check(*wave, 8));
    EXPECT_FALSE(check(*wave, 9));
}

TEST_F(ModelWaveEditTest, TheModelsInformationTooltipIsItsPathAlone)
{
    // Starts with a text no path would give, so a sink that was not called cannot be mistaken for
    // an empty tooltip.
    std::u16string shown = u"(none)";
    Effect::InfoToolTip::setSink([&](const std::u16string& text) { shown = text; });
    auto model = std::make_shared<Effect::ModelLoad>();
    static_cast<Effect::EffectItemFile*>(model->items[0])->setFilePath(u"/models/ship.obj");
    Effect::EffectRequest info;
    info.code = Effect::EffectRequest::kMediaInformation;
    EXPECT_TRUE(model->onRequest(info));
    EXPECT_EQ(shown, u"/models/ship.obj");
    // Removes the sink, which refers to the local string, before that string goes away.
    Effect::InfoToolTip::setSink({});
}

} // namespace
