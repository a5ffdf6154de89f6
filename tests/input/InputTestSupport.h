#pragma once
// The input-effect tests: the filter harness's services plus the input service, a scratch
// folder per test, pictures written as PNG files, and one object whose input effect is
// asked for its picture at a frame.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "FilterHarness.h"
#include "app/ProgramLists.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "media/Direct3DService.h"
#include "plugin/InputService.h"
#include "render/RenderSection.h"
#include "system/Service.h"
#include "system/Text.h"

namespace InputTest {

using FilterHarness::Picture;
using FilterHarness::Pixel;

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        services = std::make_unique<FilterHarness::Services>();
        Plugin::InputService::acquire();
        // The file items offer what the readers take, as start-up binds them.
        readers = App::bindMediaReaders(*Effect::EffectService::get(), *Plugin::InputService::get());
    }
    void TearDown() override
    {
        readers = App::Binding();
        Plugin::InputService::release();
        services.reset();
    }
    std::unique_ptr<FilterHarness::Services> services;
    App::Binding readers;
};

class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvok2-input-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        object = std::make_shared<Edit::Object>();
        object->start = 0;
        object->end = 1000;
    }
    void TearDown() override
    {
        Media::Direct3DService::Get().context().flush();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    template <class T>
    std::shared_ptr<T> create(const char16_t* name)
    {
        auto effect = Effect::EffectService::get()->createEffect(name);
        auto typed = std::dynamic_pointer_cast<T>(effect);
        EXPECT_NE(typed, nullptr);
        object->effects = {effect};
        return typed;
    }
    // The section of the object at a frame.
    Render::RenderSection& at(int32_t frame)
    {
        section = Render::RenderSection(&scene, frame);
        section.setObject(object);
        return section;
    }
    std::u16string path(const std::string& name) const { return System::Utf8ToWide((folder / name).string()); }
    // A solid picture, or any picture, written as a PNG file.
    std::u16string writeImage(const std::string& name, const QImage& image) const
    {
        EXPECT_TRUE(image.save(QString::fromStdString((folder / name).string()), "PNG"));
        return path(name);
    }
    std::u16string writeGrey(const std::string& name, int grey, int side = 4) const
    {
        QImage image(side, side, QImage::Format_RGBA8888);
        image.fill(QColor(grey, grey, grey));
        return writeImage(name, image);
    }
    // Every pixel of the picture is the opaque grey, within half a step of 8 bits.
    static void expectGrey(const Picture& picture, int grey)
    {
        ASSERT_GT(picture.pixels.size(), 0u);
        for (const Pixel& p : picture.pixels) {
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(p[c] * 255.0f, grey, 0.5f);
            ASSERT_NEAR(p[3], 1.0f, 1e-3f);
        }
    }

    std::filesystem::path folder;
    Edit::Scene scene{0, 0};
    Edit::ObjectRef object;
    Render::RenderSection section;
};

} // namespace InputTest
