#pragma once
// The last rendered frame as the screen shows it: 8-bit B, G, R in memory with an opaque
// alpha (the picture's alpha is not shown), made from a render buffer on a render thread
// and shown by the preview on the main thread. The picture is shared, not copied: the
// image never writes into a picture someone still holds.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace Platform {
class Canvas;
}

namespace Media {

class PixelShader;
class RenderBuffer;

class FrameImage {
public:
    // copyShader gives the plain copy of the image set (shader 2); it is asked for when a
    // frame needs it (the shader tables may still wait for the device when the image is made).
    explicit FrameImage(std::function<PixelShader&()> copyShader);
    explicit FrameImage(PixelShader& copyShader)
        : FrameImage([&copyShader]() -> PixelShader& { return copyShader; })
    {
    }
    ~FrameImage();

    // A single-sample frame of the working format is read back and turned into bytes on the
    // CPU; any other is resolved when multisampled, drawn into an 8-bit buffer and read back.
    // A frame too large for a picture leaves no picture.
    void update(RenderBuffer& frame);

    // The newest frame, or null before the first (or after one too large).
    std::shared_ptr<const Platform::Canvas> picture() const;

private:
    std::function<PixelShader&()> copyShader;
    mutable std::mutex mutex;
    std::shared_ptr<Platform::Canvas> image;
    // The next frame lands here outside the lock and then changes places with the image.
    std::shared_ptr<Platform::Canvas> staging;
};

} // namespace Media
