// Object scripts make their object's picture: a custom object from the data folder's
// script file, run with the services the filters use.
#include <gtest/gtest.h>

#include <filesystem>

#include "FilterHarness.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"
#include "render/RenderSection.h"
#include "system/FilesTestSupport.h"

// Runs one object script through the whole path from file to pixels. The services start on a
// temporary folder, the effect is created by the script's name and put on an object spanning
// frames 0 to 9, and inputVideo fills the picture for frame 0. The track's default of 8 reaches
// the script as obj.track0, so the plane must come out 8 x 4 and opaque red.
TEST(ScriptInputTest, AnObjectScriptMakesThePicture)
{
    const std::string folder = FilesTest::makeTempFolder();
    std::filesystem::create_directories(folder + "/user/Script");
    FilesTest::writeBytes(folder + "/user/Script/Box.obj2",
        "--track0:幅,1,100,8,1\nobj.load('plane', obj.track0, 4, 0xff0000)\n");
    {
        // Lives in an inner scope so that the services are gone before their folder is deleted.
        FilterHarness::Services services(folder);
        auto effect = Effect::EffectService::get()->createEffect(u"Box");
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->type, Effect::EffectBase::kInput);
        Edit::Scene scene(0, 0);
        auto object = std::make_shared<Edit::Object>();
        object->end = 9;
        object->effects.push_back(effect);
        Render::RenderSection section(&scene, 0);
        section.setObject(object);
        std::unique_ptr<Media::ResourceBuffer> picture;
        effect->inputVideo(picture, section);
        ASSERT_TRUE(picture);
        const FilterHarness::Picture read = FilterHarness::readBack(*picture);
        EXPECT_EQ(read.width, 8u);
        EXPECT_EQ(read.height, 4u);
        // Pixel (3, 2) lies well inside the plane, away from its edges; channel 0 is red and 3 is
        // alpha.
        EXPECT_NEAR(read.at(3, 2)[0], 1.0f, 0.01f);
        EXPECT_NEAR(read.at(3, 2)[1], 0.0f, 0.01f);
        EXPECT_NEAR(read.at(3, 2)[3], 1.0f, 0.01f);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
