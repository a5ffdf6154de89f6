#include "media/FrameImage.h"

#include <atomic>
#include <utility>

#include "media/Direct3DService.h"
#include "media/ImageConvert.h"
#include "media/PixelFormat.h"
#include "media/PixelShader.h"
#include "media/PixelTransfer.h"
#include "media/RenderBuffer.h"
#include "platform/draw/Canvas.h"

namespace Media {

// Never destroyed: the record may still hold a picture when the program exits, and a
// picture freed after the allocators that made it are gone would crash the exit.
FrameImage::Shared& FrameImage::shared()
{
    static Shared& record = *new Shared;
    return record;
}

FrameImage::FrameImage(std::function<PixelShader&()> copyShader) : copyShader(std::move(copyShader)) {}

FrameImage::~FrameImage() = default;

void FrameImage::update(RenderBuffer& frame, uint64_t drawingNumber)
{
    const uint32_t w = frame.getWidth(), h = frame.getHeight();
    if (w == 0 || h == 0)
        return;
    if (drawingNumber != 0 && adopt(drawingNumber))
        return;
    if (w > uint32_t(Platform::Canvas::kMaxSide) || h > uint32_t(Platform::Canvas::kMaxSide)) {
        std::lock_guard lock(mutex);
        image.reset();
        return;
    }
    // The staging picture keeps its storage from frame to frame while the size stays and
    // nobody else holds it. Once the count is 1 no one can take it again (only the image is
    // handed out); the fence orders the writes below after the last holder's reads.
    if (staging && staging.use_count() == 1 && staging->width() == int(w) && staging->height() == int(h))
        std::atomic_thread_fence(std::memory_order_acquire);
    else
        staging = std::make_shared<Platform::Canvas>(int(w), int(h), Platform::CanvasFormat::Bgra8);
    uint8_t* out = staging->bits();
    const auto outPitch = uint32_t(staging->bytesPerLine());
    auto& context = Direct3DService::Get().context();
    if (frame.getSampleDesc().Count <= 1 && frame.getFormat() == PixelFormat::kRGBA16F && frame.getTexture()) {
        // A software rasteriser converts far slower in a pass than the CPU does from the
        // read-back memory, which is then read once and never copied; a large frame's rows are
        // shared with the conversion helpers, so the render thread is free again sooner.
        PixelTransfer::readScreen(context, *frame.getTexture(), out, outPitch);
    } else {
        RenderBuffer rgba(PixelFormat::kRGBA8, {1, 0});
        rgba.createTexture2D(w, h);
        if (frame.getSampleDesc().Count > 1) {
            auto resolved = frame.copyToResourceBuffer(true);
            copyShader().drawToRenderBuffer(rgba, *resolved);
        } else
            copyShader().drawFromView(rgba, frame.createShaderResourceView(), nullptr);
        context.readBackWith(*rgba.getTexture(), [&](const uint8_t* pixels, size_t pitch) {
            ImageConvert::rgba8ToScreen(pixels, uint32_t(pitch), out, outPitch, w, h);
        });
    }
    std::lock_guard lock(mutex);
    image.swap(staging);
    drawing = drawingNumber;
    if (drawingNumber != 0) {
        Shared& record = shared();
        std::lock_guard made(record.mutex);
        record.made = {drawingNumber, image};
    }
}

bool FrameImage::adopt(uint64_t drawingNumber)
{
    std::shared_ptr<Platform::Canvas> made;
    {
        Shared& record = shared();
        std::lock_guard lock(record.mutex);
        if (record.made.drawing == drawingNumber)
            made = record.made.picture;
    }
    std::lock_guard lock(mutex);
    if (drawingNumber == drawing && image)
        return true;
    drawing = 0;
    if (!made)
        return false;
    // The picture stays shared: the record holds it, so no image writes into it.
    if (!staging)
        staging = std::move(image);
    image = std::move(made);
    drawing = drawingNumber;
    return true;
}

void FrameImage::forgetShared()
{
    Shared& record = shared();
    std::lock_guard lock(record.mutex);
    record.made = {};
}

std::shared_ptr<const Platform::Canvas> FrameImage::picture() const
{
    std::lock_guard lock(mutex);
    return image;
}

} // namespace Media
