#include "media/FrameImage.h"

#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/ImageConvert.h"
#include "media/PixelFormat.h"
#include "media/PixelShader.h"
#include "media/RenderBuffer.h"

namespace Media {

FrameImage::FrameImage(PixelShader& copyShader) : copyShader(copyShader) {}

FrameImage::~FrameImage() = default;

void FrameImage::update(RenderBuffer& frame)
{
    const uint32_t w = frame.getWidth(), h = frame.getHeight();
    if (w == 0 || h == 0)
        return;
    // The staging image keeps its storage from frame to frame while the size stays.
    if (!staging || staging->width() != int32_t(w) || staging->height() != int32_t(h))
        staging = ImageBuffer::makeShared(PixelFormat::kRGBA8, int32_t(w), int32_t(h));
    if (frame.getSampleDesc().Count <= 1 && frame.getFormat() == PixelFormat::kRGBA16F && frame.getTexture()) {
        // A software rasteriser converts far slower in a pass than the CPU does from the
        // read-back memory, which is then read once and never copied.
        Direct3DService::Get().context().readBackWith(*frame.getTexture(), [this, w, h](const uint8_t* pixels, size_t pitch) {
            ImageConvert::workingToRGBA8(pixels, uint32_t(pitch), staging->data(), uint32_t(staging->pitch()), w, h);
        });
    } else {
        RenderBuffer rgba(PixelFormat::kRGBA8, {1, 0});
        rgba.createTexture2D(w, h);
        if (frame.getSampleDesc().Count > 1) {
            auto resolved = frame.copyToResourceBuffer(true);
            copyShader.drawToRenderBuffer(rgba, *resolved);
        } else
            copyShader.drawFromView(rgba, frame.createShaderResourceView(), nullptr);
        rgba.readBackInto(staging->data(), uint32_t(staging->pitch()));
    }
    std::lock_guard lock(mutex);
    image.swap(staging);
}

void FrameImage::read(
    const std::function<void(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pitch)>& reader) const
{
    std::lock_guard lock(mutex);
    if (!image) {
        reader(nullptr, 0, 0, 0);
        return;
    }
    reader(image->data(), uint32_t(image->width()), uint32_t(image->height()), uint32_t(image->pitch()));
}

} // namespace Media
