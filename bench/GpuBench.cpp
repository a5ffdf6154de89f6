// 1920 x 1080 passes on the working format, each timed as frames per second and compared
// with a plain memcpy of the same bytes in the same run (ratio = memcpy time / pass time).
// Also reports whether the timed frames made any GPU allocation.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "media/ComputeShader.h"
#include "media/ConstantBufferCommon.h"
#include "media/Direct3DService.h"
#include "media/PixelShader.h"
#include "media/RenderBuffer.h"
#include "media/ResourceConvert.h"
#include "media/ResourceBuffer.h"
#include "shader/SamplerStateList.h"
#include "system/Config.h"
#include "system/Service.h"

#include "GpuBenchTiming.h"

namespace {

constexpr uint32_t kWidth = 1920, kHeight = 1080;

} // namespace

int main(int argc, char** argv)
{
    // An argument names the passes to time (those whose name holds it), for profiling one alone.
    const char* only = argc > 1 ? argv[1] : nullptr;
    auto report = [only](const char* name, size_t bytes, const std::function<void()>& pass) {
        if (!only || std::strstr(name, only))
            GpuBenchTiming::report(name, bytes, pass);
    };
    setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 0);
    auto user = System::Config::acquireUserDocument();
    System::ServiceHolder<Media::Direct3DService> service;
    auto& context = service->context();

    Media::PixelShader copy, composite, resize, premultiply, yuy2;
    copy.loadEmbedded("bench_copy.frag");
    composite.loadEmbedded("bench_composite.frag");
    resize.loadEmbedded("bench_resize.frag");
    premultiply.loadEmbedded("bench_premultiply.frag");
    yuy2.loadEmbedded("bench_yuy2.frag");
    service->bindPixelSampler0(Shader::SamplerStateList::shared()[1].createResource());

    std::vector<uint8_t> bgra(size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i < bgra.size(); ++i)
        bgra[i] = static_cast<uint8_t>(i * 13);
    Media::ResourceBuffer source(0, 0);
    source.assignPixels(87, kWidth, kHeight, bgra.data(), kWidth * 4);
    Media::ResourceBuffer working(kWidth, kHeight), other(kWidth, kHeight);
    premultiply.drawFromResource(working, source, nullptr);
    // Both pictures hold a frame before any pass, whichever passes an argument picks.
    copy.drawFromResource(other, working, nullptr);
    std::vector<uint8_t> readBack(size_t(kWidth) * kHeight * 8);
    const size_t frameBytes = size_t(kWidth) * kHeight * 8;

    report("copy RGBA16F", frameBytes, [&] {
        copy.drawFromResource(other, working, nullptr);
        context.flush();
    });
    report("clone (image copy)", frameBytes, [&] {
        auto c = working.clone();
        // A clone is copied when it or its original is first written: a texel written here.
        context.copyRegion(*c->getTexture(), 0, 0, *working.getTexture(), 0, 0, 1, 1);
        context.flush();
    });
    // What any pass costs beyond its pixels: on a software device, waking its drawing threads.
    report("pass over 8 x 8 pixels", frameBytes, [&] {
        const Media::PixelRect corner[1] = {{0, 0, 8, 8}};
        copy.drawOver(other, &working, nullptr, corner, nullptr);
        context.flush();
    });
    report("clear", frameBytes, [&] {
        const float zero[4] = {0, 0, 0, 0};
        other.clear(zero);
        // A clear is recorded when the picture is next used: a texel copied out of it.
        context.copyRegion(*working.getTexture(), 0, 0, *other.getTexture(), 0, 0, 1, 1);
        context.flush();
    });
    report("composite (screen)", frameBytes, [&] {
        auto target = std::make_unique<Media::ResourceBuffer>(kWidth, kHeight);
        auto frame = other.clone();
        composite.drawTwoInputs(*target, working, *frame, nullptr);
        context.flush();
    });
    report("resize 1920x1080->1280x720", size_t(1280) * 720 * 8, [&] {
        auto smaller = std::make_unique<Media::ResourceBuffer>(1280, 720);
        resize.drawFromResource(*smaller, working, nullptr);
        context.flush();
    });
    report("resize 1280x720->1920x1080", frameBytes, [&] {
        Media::ResourceBuffer smaller(1280, 720);
        resize.drawFromResource(other, smaller, nullptr);
        context.flush();
    });
    // The blur's walk along rows (both box passes of range 5 on running sums): a compute pass
    // that reads one picture texel by texel and writes another of the working format.
    Media::ComputeShader walk;
    walk.loadEmbedded("bokashi_pair_h.comp");
    Media::ConstantBufferCommon walkConstants{32};
    report("blur line walk across (box 5, twice)", frameBytes, [&] {
        constexpr int32_t range = 5;
        auto target = std::make_unique<Media::ResourceBuffer>(kWidth + 4 * range, kHeight);
        const struct {
            int32_t width, height, range;
            float divide;
            int32_t range2, pad[3];
        } constants{int32_t(target->getWidth()), int32_t(kHeight), range, 1.0f / float((2 * range + 1) * (2 * range + 1)),
            range, {}};
        {
            auto lock = context.lock();
            walkConstants.update(&constants);
            context.setComputeConstantBuffer(0, &walkConstants.get());
            working.createShaderResourceView();
            context.setComputeTexture(0, working.getTexture());
            service->setComputeUnorderedAccessView(0, *target);
            walk.dispatch((kHeight + 15) / 16, 1, 1);
            context.setComputeTexture(0, nullptr);
            context.setComputeStorageImage(0, nullptr);
            context.setComputeConstantBuffer(0, nullptr);
        }
        context.flush();
    });
    // The program's own upload of a straight 8-bit picture (what every image and plugin
    // picture takes): premultiplied on the CPU into the staging memory, one transfer.
    report("upload BGRA8", bgra.size(), [&] {
        auto uploaded = Media::ResourceConvert::shared().convertPixels(87, kWidth, kHeight, bgra.data(), kWidth * 4,
            Media::YUVformat::Choice{}, Media::PixelTransfer::Threads::kHelpers);
        context.flush();
    });
    // The upload and premultiply pass the program made before it converted on the CPU.
    report("upload BGRA8 + premultiply pass", bgra.size(), [&] {
        Media::ResourceBuffer upload(0, 0);
        upload.assignPixels(87, kWidth, kHeight, bgra.data(), kWidth * 4);
        premultiply.drawFromResource(other, upload, nullptr);
        context.flush();
    });
    report("read-back RGBA16F", frameBytes, [&] { working.readBack(readBack.data(), kWidth * 8); });
    Media::RenderBuffer frame(10, {1, 0});
    frame.createTexture2D(kWidth, kHeight);
    copy.drawToRenderBuffer(frame, working);
    report("read-back BGRA8", bgra.size(), [&] { frame.readBackConverted(87, copy, readBack.data(), kWidth * 4); });
    report("read-back YUV (4:4:4 pass)", bgra.size(),
        [&] { frame.readBackConverted(28, yuy2, readBack.data(), kWidth * 4); });
    return 0;
}
