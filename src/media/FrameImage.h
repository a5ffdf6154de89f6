#pragma once
// The last rendered frame as an 8-bit RGBA image (format 28), copied from a render buffer by
// the player and read by the preview on another thread, each under the image's mutex.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace Media {

class ImageBuffer;
class PixelShader;
class RenderBuffer;

class FrameImage {
public:
    // copyShader is the plain copy of the image set (shader 2).
    explicit FrameImage(PixelShader& copyShader);
    ~FrameImage();

    // A single-sample frame of the working format is read back and turned into bytes on the
    // CPU; any other is resolved when multisampled, drawn into an 8-bit buffer and read back.
    void update(RenderBuffer& frame);

    // Runs reader on the pixels (rows pitch apart) while no update can change them; an image
    // never updated is 0 x 0 with no pixels.
    void read(const std::function<void(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pitch)>& reader)
        const;

private:
    PixelShader& copyShader;
    mutable std::mutex mutex;
    std::shared_ptr<ImageBuffer> image;
    // The read-back lands here outside the lock and then changes places with the image.
    std::shared_ptr<ImageBuffer> staging;
};

} // namespace Media
