// A filter plugin's pictures on the GPU: what read_image hands the plugin (straight 8-bit
// RGBA) and what write_image makes of the plugin's bytes, sizes included.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "../media/GpuTestSupport.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "media/ResourceConvert.h"
#include "plugin/FilterPluginEffect.h"
#include "render/RenderSection.h"

namespace {

// What the plugin below does, and what it saw.
struct Behaviour {
    enum Mode { Untouched, Read, Resize, Refuse, Fill, ReadIntoBadMemory, WriteFromBadMemory } mode = Untouched;
    std::vector<uint8_t> read;
    uint8_t fill[4] = {};
    int widthAfterWrite = 0;
    int heightAfterWrite = 0;
} behaviour;

bool procVideo(FILTER_PROC_VIDEO* video)
{
    switch (behaviour.mode) {
    case Behaviour::Untouched: return true;
    case Behaviour::Refuse: return false;
    case Behaviour::Read:
        behaviour.read.assign(size_t(video->object->width) * size_t(video->object->height) * 4, 0);
        video->read_image(behaviour.read.data());
        return true;
    case Behaviour::Fill: {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 6; ++i)
            pixels.insert(pixels.end(), behaviour.fill, behaviour.fill + 4);
        video->write_image(pixels.data(), 3, 2);
        return true;
    }
    case Behaviour::ReadIntoBadMemory:
        video->read_image(reinterpret_cast<void*>(uintptr_t(4096)));
        return true;
    case Behaviour::WriteFromBadMemory:
        video->write_image(reinterpret_cast<const void*>(uintptr_t(4096)), video->object->width, video->object->height);
        return true;
    case Behaviour::Resize: {
        // Three by two pixels: opaque red, then half-transparent green.
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 6; ++i) {
            const uint8_t px[4] = {uint8_t(i < 3 ? 255 : 0), uint8_t(i < 3 ? 0 : 255), 0, uint8_t(i < 3 ? 255 : 128)};
            pixels.insert(pixels.end(), px, px + 4);
        }
        video->write_image(pixels.data(), 3, 2);
        behaviour.widthAfterWrite = video->object->width;
        behaviour.heightAfterWrite = video->object->height;
        return true;
    }
    }
    return false;
}

class FilterPluginVideoTest : public GpuTest::Fixture {
protected:
    void SetUp() override
    {
        GpuTest::Fixture::SetUp();
        behaviour = {};
        table.func_proc_video = &procVideo;
        object = std::make_shared<Edit::Object>();
        object->end = 9;
        section.scene = &scene;
        section.setObject(object);
    }

    // A picture of 4 x 4 pixels of straight colour (64, 128, 192) at alpha 128.
    static std::unique_ptr<Media::ResourceBuffer> picture()
    {
        auto image = Media::ImageBuffer::makeShared(Media::PixelFormat::kRGBA8, 4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const uint8_t px[4] = {64, 128, 192, 128};
                std::memcpy(image->row(y) + x * 4, px, 4);
            }
        return Media::ResourceConvert::shared().convert(*image, {});
    }

    std::unique_ptr<Media::ResourceBuffer> filter(std::unique_ptr<Media::ResourceBuffer> in)
    {
        auto plugin = std::make_shared<Plugin::FilterPlugin>(&table, nullptr);
        Plugin::FilterPluginEffect effect(plugin);
        std::unique_ptr<Media::ResourceBuffer> out;
        if (table.flag & 4)
            effect.inputVideo(out, section);
        else
            effect.filterVideo(out, section, in);
        return out;
    }

    FILTER_PLUGIN_TABLE table{1, u"映像テスト", nullptr, u"video test", nullptr, nullptr, nullptr};
    Edit::Scene scene{0, 0};
    Edit::ObjectRef object;
    Render::RenderSection section;
};

} // namespace

TEST_F(FilterPluginVideoTest, UntouchedPictureIsPassedOn)
{
    auto in = picture();
    const Media::ResourceBuffer* original = in.get();
    auto out = filter(std::move(in));
    EXPECT_EQ(out.get(), original);

    behaviour.mode = Behaviour::Refuse;
    EXPECT_FALSE(filter(picture()));
}

TEST_F(FilterPluginVideoTest, PluginReadsStraightRgba)
{
    behaviour.mode = Behaviour::Read;
    filter(picture());
    ASSERT_EQ(behaviour.read.size(), 64u);
    for (size_t i = 0; i < 64; i += 4) {
        EXPECT_NEAR(behaviour.read[i], 64, 1);
        EXPECT_NEAR(behaviour.read[i + 1], 128, 1);
        EXPECT_NEAR(behaviour.read[i + 2], 192, 1);
        EXPECT_NEAR(behaviour.read[i + 3], 128, 1);
    }
}

// A picture of another size replaces the object's; the object record follows at once.
TEST_F(FilterPluginVideoTest, WrittenPictureOfAnotherSizeReplacesTheObjects)
{
    behaviour.mode = Behaviour::Resize;
    auto out = filter(picture());
    ASSERT_TRUE(out);
    EXPECT_EQ(std::make_pair(out->getWidth(), out->getHeight()), std::make_pair(3u, 2u));
    EXPECT_EQ(std::make_pair(behaviour.widthAfterWrite, behaviour.heightAfterWrite), std::make_pair(3, 2));
    // Stored premultiplied: the half-transparent green is (0, 0.5, 0, 0.5).
    const auto pixels = readPixels(*out);
    EXPECT_TRUE(near(pixels[0], {1, 0, 0, 1}));
    EXPECT_TRUE(near(pixels[3], {0, 128.0f / 255, 0, 128.0f / 255}, 0.01f));
}

TEST_F(FilterPluginVideoTest, InputKindMakesThePictureItWrites)
{
    table.flag = 4 | 1;
    behaviour.mode = Behaviour::Resize;
    auto out = filter(nullptr);
    ASSERT_TRUE(out);
    EXPECT_EQ(std::make_pair(out->getWidth(), out->getHeight()), std::make_pair(3u, 2u));

    behaviour.mode = Behaviour::Untouched;
    EXPECT_FALSE(filter(nullptr));
}

// Pictures written and read one after the other, with nothing finished in between, each
// keep their own pixels: the conversion's buffers are kept across calls, not shared.
TEST_F(FilterPluginVideoTest, SuccessiveWritesAndReadsKeepTheirOwnPixels)
{
    behaviour.mode = Behaviour::Fill;
    const uint8_t colours[3][4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}};
    std::vector<std::unique_ptr<Media::ResourceBuffer>> written;
    for (const auto& colour : colours) {
        std::memcpy(behaviour.fill, colour, 4);
        written.push_back(filter(picture()));
        ASSERT_TRUE(written.back());
    }
    behaviour.mode = Behaviour::Read;
    for (size_t i = 0; i < written.size(); ++i) {
        filter(std::move(written[i]));
        ASSERT_EQ(behaviour.read.size(), 24u);
        for (size_t b = 0; b < 24; ++b)
            EXPECT_NEAR(behaviour.read[b], colours[i][b % 4], 1) << i << " byte " << b;
    }
}

// A plugin that hands read_image or write_image memory it does not have faults inside its
// own call, even for a picture large enough to have its rows converted by several threads:
// the plugin is disabled and the picture passes, the program goes on.
TEST_F(FilterPluginVideoTest, BadPluginMemoryFailsThePluginNotTheProgram)
{
    auto image = Media::ImageBuffer::makeShared(Media::PixelFormat::kRGBA8, 1024, 512);
    std::memset(image->data(), 200, image->byteSize());
    for (auto mode : {Behaviour::ReadIntoBadMemory, Behaviour::WriteFromBadMemory}) {
        behaviour.mode = mode;
        auto plugin = std::make_shared<Plugin::FilterPlugin>(&table, nullptr);
        Plugin::FilterPluginEffect effect(plugin);
        std::unique_ptr<Media::ResourceBuffer> in = Media::ResourceConvert::shared().convert(*image, {});
        const Media::ResourceBuffer* original = in.get();
        std::unique_ptr<Media::ResourceBuffer> out;
        effect.filterVideo(out, section, in);
        EXPECT_EQ(out.get(), original) << mode;
        EXPECT_TRUE(plugin->isDisabled()) << mode;
    }
    // The GPU context is free for another thread afterwards.
    std::thread([] { Media::Direct3DService::Get().context().flush(); }).join();
}
