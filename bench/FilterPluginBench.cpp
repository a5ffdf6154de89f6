// A filter plugin that passes a 1920 x 1080 picture through its own memory (read_image, then
// write_image of the same bytes) beside a memcpy of those bytes in the same run: how much the
// transfers to and from the GPU and the alpha conversions cost a plugin that touches every
// pixel. The conversions alone (CPU memory to CPU memory) show what the transfers add.
#include <cstdlib>
#include <memory>
#include <vector>

#include "GpuBenchTiming.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "media/PixelTransfer.h"
#include "media/ResourceConvert.h"
#include "plugin/FilterPluginEffect.h"
#include "render/RenderSection.h"
#include "system/Config.h"
#include "system/Service.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
std::vector<uint8_t> pluginPixels(size_t(kWidth) * kHeight * 4);

// The plugin: every pixel through its own buffer and back.
bool passThrough(FILTER_PROC_VIDEO* video)
{
    video->read_image(pluginPixels.data());
    video->write_image(pluginPixels.data(), video->object->width, video->object->height);
    return true;
}

} // namespace

int main()
{
    setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 0);
    auto user = System::Config::acquireUserDocument();
    System::ServiceHolder<Media::Direct3DService> service;

    FILTER_PLUGIN_TABLE table{1, u"Pass Through", nullptr, u"bench", nullptr, &passThrough, nullptr};
    Plugin::FilterPluginEffect effect(std::make_shared<Plugin::FilterPlugin>(&table, nullptr));
    Edit::Scene scene{0, 0};
    scene.width = kWidth;
    scene.height = kHeight;
    auto object = std::make_shared<Edit::Object>();
    object->end = 99;
    Render::RenderSection section;
    section.scene = &scene;
    section.setObject(object);

    auto image = Media::ImageBuffer::makeShared(Media::PixelFormat::kRGBA8, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth * 4; ++x)
            image->row(y)[x] = uint8_t(x * 7 + y * 13);
    std::unique_ptr<Media::ResourceBuffer> picture = Media::ResourceConvert::shared().convert(*image, {});

    // The anchor is a memcpy of the bytes the plugin sees: one frame of 8-bit RGBA.
    GpuBenchTiming::report("plugin pass-through 1080p", pluginPixels.size(), [&] {
        std::unique_ptr<Media::ResourceBuffer> out;
        effect.filterVideo(out, section, picture);
        picture = std::move(out);
    });
    // The two halves on their own.
    static int mode = 0;
    table.func_proc_video = [](FILTER_PROC_VIDEO* video) {
        if (mode == 0)
            video->read_image(pluginPixels.data());
        else
            video->write_image(pluginPixels.data(), video->object->width, video->object->height);
        return true;
    };
    Plugin::FilterPluginEffect halves(std::make_shared<Plugin::FilterPlugin>(&table, nullptr));
    for (mode = 0; mode < 2; ++mode)
        GpuBenchTiming::report(mode == 0 ? "  read_image alone" : "  write_image alone", pluginPixels.size(), [&] {
            std::unique_ptr<Media::ResourceBuffer> out;
            halves.filterVideo(out, section, picture);
            picture = std::move(out);
        });
    // The CPU conversions on their own, from and into memory, no GPU involved.
    std::vector<uint8_t> working(size_t(kWidth) * kHeight * 8);
    GpuBenchTiming::report("  premultiply rows (CPU)", pluginPixels.size(), [&] {
        Media::PixelTransfer::premultiplyRows(pluginPixels.data(), kWidth * 4, Media::PixelTransfer::Order::kRGBA,
            working.data(), kWidth * 8, kWidth, kHeight);
    });
    GpuBenchTiming::report("  straighten rows (CPU)", pluginPixels.size(), [&] {
        Media::PixelTransfer::straightenRows(working.data(), kWidth * 8, pluginPixels.data(), kWidth * 4,
            Media::PixelTransfer::Order::kRGBA, kWidth, kHeight);
    });
    // The same on the calling thread alone: what one core does, whatever the helpers get.
    GpuBenchTiming::report("  premultiply, one thread", pluginPixels.size(), [&] {
        Media::PixelTransfer::premultiplyRows(pluginPixels.data(), kWidth * 4, Media::PixelTransfer::Order::kRGBA,
            working.data(), kWidth * 8, kWidth, kHeight, Media::PixelTransfer::Threads::kCallerOnly);
    });
    GpuBenchTiming::report("  straighten, one thread", pluginPixels.size(), [&] {
        Media::PixelTransfer::straightenRows(working.data(), kWidth * 8, pluginPixels.data(), kWidth * 4,
            Media::PixelTransfer::Order::kRGBA, kWidth, kHeight, Media::PixelTransfer::Threads::kCallerOnly);
    });
    return picture ? 0 : 1;
}
