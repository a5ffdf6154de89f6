#pragma once
// The last rendered frame as 8-bit RGBA rows (format 28), copied from a render buffer by the
// player and read by the preview on another thread, each under the image's mutex.
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace Media {

class PixelShader;
class RenderBuffer;

class FrameImage {
public:
    // copyShader is the plain copy of the image set (shader 2).
    explicit FrameImage(PixelShader& copyShader) : copyShader(copyShader) {}

    // Resolves a multisampled frame first, draws it into an 8-bit buffer and reads it back.
    void update(RenderBuffer& frame);

    // Runs reader on the pixels (rows pitch apart) while no update can change them.
    void read(const std::function<void(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pitch)>& reader)
        const;

private:
    PixelShader& copyShader;
    mutable std::mutex mutex;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> staging; // the read-back lands here outside the lock
};

} // namespace Media
