#include "media/FrameImage.h"

#include "media/PixelShader.h"
#include "media/RenderBuffer.h"

namespace Media {

void FrameImage::update(RenderBuffer& frame)
{
    const uint32_t w = frame.getWidth(), h = frame.getHeight();
    if (w == 0 || h == 0)
        return;
    RenderBuffer rgba(28, {1, 0});
    rgba.createTexture2D(w, h);
    if (frame.getSampleDesc().Count > 1) {
        auto resolved = frame.copyToResourceBuffer(true);
        copyShader.drawToRenderBuffer(rgba, *resolved);
    } else
        copyShader.drawFromView(rgba, frame.createShaderResourceView(), nullptr);
    staging.resize(size_t(w) * h * 4);
    rgba.readBackInto(staging.data(), w * 4);
    std::lock_guard lock(mutex);
    width = w;
    height = h;
    pixels.swap(staging);
}

void FrameImage::read(
    const std::function<void(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pitch)>& reader) const
{
    std::lock_guard lock(mutex);
    reader(pixels.data(), width, height, width * 4);
}

} // namespace Media
