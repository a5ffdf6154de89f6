/*
 * Builds the mask of an image wipe on the GPU. create gets the picture from the registered image
 * hook, or else from the file, passes its pixels to a source buffer and has the mask shader draw
 * that into a new buffer of the asked size. constants turns progress, blur and the two sizes into
 * the shader's input and touches no shared state.
 */
#include "resource/TransitionImageMask.h"

#include <mutex>

#include "media/ImageService.h"
#include "resource/ResourceService.h"
#include "resource/TransitionList.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Resource {
namespace {

// Clamp: the picture's edge pixels continue outside it.
constexpr int kClampSampler = 1;
constexpr size_t kMaskShader = 23;

} // namespace

TransitionImageMask::Constants TransitionImageMask::constants(uint32_t width, uint32_t height, int32_t imageWidth,
    int32_t imageHeight, float progress, int blur, bool keepAspect)
{
    const float g = (static_cast<float>(blur) + 16.0f) / 384.0f;
    // The band's centre runs from 1 + g down to -g. With blur 0, g is about 0.042: the limits are
    // 1 and 1.083 at progress 0, and -0.083 and 0 at progress 1, so the band has left the range 0
    // to 1 at both ends.
    const float h = 1.0f - (2.0f * g + 1.0f) * progress + g;
    Constants c{h - g, h + g, {1.0f, 1.0f}};
    if (keepAspect && width && height && imageWidth > 0 && imageHeight > 0) {
        // Picture aspect over mask aspect. A 1000x1000 picture on 1920x1080 gives 0.5625, which
        // becomes the y scale; 2000x1000 on 1000x1000 gives 2 and an x scale of 0.5.
        const float l = (static_cast<float>(height) * static_cast<float>(imageWidth))
            / (static_cast<float>(width) * static_cast<float>(imageHeight));
        if (l >= 1.0f)
            c.scale[0] = 1.0f / l;
        else
            c.scale[1] = l;
    }
    return c;
}

Media::ResourceBufferPtr TransitionImageMask::create(const std::u16string& file, uint32_t width, uint32_t height,
    float progress, int blur, bool keepAspect)
{
    if (width == 0 || height == 0)
        return nullptr;
    std::shared_ptr<Media::ImageBuffer> image;
    try {
        // Masks are drawn every frame of a transition: the picture is decoded once and kept.
        const TransitionEffects effects = TransitionList::effects();
        image = effects.image ? effects.image(file) : Media::ImageService::Get().loadFromFile(file);
    } catch (const std::exception& e) {
        System::Log::warn("Resource::TransitionEntry::createImage", "transition image not loaded. (%s)", e.what());
        return nullptr;
    }
    // The image hook may answer with no picture instead of throwing.
    if (!image)
        return nullptr;
    Media::ResourceBuffer source(0, 0);
    source.assignPixels(image->format(), static_cast<uint32_t>(image->width()), static_cast<uint32_t>(image->height()),
        image->data(), static_cast<uint32_t>(image->pitch()));
    auto output = std::make_unique<Media::ResourceBuffer>(width, height);

    ResourceService& resources = ResourceService::Get();
    const Constants c = constants(width, height, image->width(), image->height(), progress, blur, keepAspect);
    auto& direct3D = Media::Direct3DService::Get();
    // The constants and the bound sampler are shared: write and draw in one go.
    auto lock = direct3D.context().lock();
    resources.transitionConstants().update(&c);
    direct3D.bindPixelSampler0(resources.samplerStates()[kClampSampler].createResource());
    resources.shaders().image(kMaskShader).drawFromResourceWithConstants(*output, source,
        &resources.transitionConstants(), nullptr);
    return output;
}

} // namespace Resource
