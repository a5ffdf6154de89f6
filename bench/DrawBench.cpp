// Object drawing at 1920 x 1080 on the working format, beside a memcpy of the same bytes in
// the same run: a full-frame picture through the matrix path and through the pixel-exact
// path, plain and with 乗算 (which copies the frame first). Goals: each plain path at least a
// quarter of memcpy's speed, 乗算 at least an eighth; no GPU allocation after warm-up.
#include <cstdio>
#include <memory>

#include "GpuBenchTiming.h"
#include "edit/Scene.h"
#include "effect/EffectItemSelect.h"
#include "effect/object/VideoOutput.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/RenderSection.h"
#include "resource/ResourceService.h"
#include "system/Config.h"
#include "system/Service.h"

namespace {

constexpr uint32_t kWidth = 1920, kHeight = 1080;

void goal(const char* name, double ratio, double wanted)
{
    std::printf("  %-26s %5.2f x memcpy, goal %.2f: %s\n", name, ratio, wanted, ratio >= wanted ? "met" : "NOT MET");
}

} // namespace

int main()
{
    setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 0);
    auto user = System::Config::acquireUserDocument();
    System::ServiceHolder<Media::Direct3DService> service;
    Resource::ResourceService::acquire(u"", u"");
    {
        auto& context = service->context();
        Media::RenderBuffer frame(10, {1, 0});
        frame.createTexture2D(kWidth, kHeight);
        Media::ResourceBuffer picture(kWidth, kHeight);
        const float grey[4] = {0.5f, 0.25f, 0.75f, 1.0f};
        picture.clear(grey);

        auto scene = std::make_shared<Edit::Scene>(0, 0);
        scene->width = int32_t(kWidth);
        scene->height = int32_t(kHeight);
        Edit::ObjectRef object = scene->createObject(0, 0, 99);
        auto output = std::make_shared<Effect::VideoOutput>();
        object->effects = {output};
        scene->rebuild();
        Render::RenderSection section(scene.get(), 0);
        section.setObject(object);
        section.makeSectionList(Render::RenderSection::kVideo);
        section.state.target = &frame;
        auto& mode = dynamic_cast<Effect::EffectItemSelect&>(*output->findItem(u"合成モード"));

        const size_t bytes = size_t(kWidth) * kHeight * 8;
        auto run = [&](const char* name, bool atPixel, int32_t blend) {
            mode.value = blend;
            section.offscreen = atPixel;
            return GpuBenchTiming::report(name, bytes, [&] {
                output->outputVideo(section, frame, picture);
                context.flush();
            });
        };
        const double plainObject = run("drawObject", false, 0);
        const double pixel = run("drawAtPixel", true, 0);
        const double objectMultiply = run("drawObject 乗算", false, 3);
        const double pixelMultiply = run("drawAtPixel 乗算", true, 3);
        goal("drawObject", plainObject, 0.25);
        goal("drawAtPixel", pixel, 0.25);
        goal("drawObject 乗算", objectMultiply, 0.125);
        goal("drawAtPixel 乗算", pixelMultiply, 0.125);
    }
    Resource::ResourceService::release();
    return 0;
}
