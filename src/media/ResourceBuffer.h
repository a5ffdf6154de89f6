#pragma once
// A single-sample GPU image: what effects receive, transform and hand on, held by exactly one
// owner, or a read-only share of a cached image (see share). In the working format (and the mask, R32F, RG32F and RGBA32F formats) it can be drawn
// into, written as storage and cleared; in any other format it is a read-only upload.
#include <cstdint>
#include <memory>

#include "media/Direct3DService.h"
#include "media/YUVformat.h"
#include "platform/gpu/GpuObjects.h"

namespace Media {

class ImageBuffer;

class ResourceBuffer : public Direct3DInstance {
public:
    static constexpr uint32_t kMaxSide = 16384;

    // The service's working format; each side is clamped to 16384; 0 x 0 has no texture.
    ResourceBuffer(uint32_t width, uint32_t height);
    ResourceBuffer(uint32_t width, uint32_t height, int format);
    // An image in the working format is uploaded as it is; any other is converted into the
    // working format on the GPU, YUV through the colour-table entry of the choice.
    ResourceBuffer(const ImageBuffer& image, const YUVformat::Choice& choice);
    ~ResourceBuffer();
    ResourceBuffer(const ResourceBuffer&) = delete;
    ResourceBuffer& operator=(const ResourceBuffer&) = delete;
    // Takes the other's texture, size and format; the other is left empty (0 x 0).
    ResourceBuffer& operator=(ResourceBuffer&& other) noexcept;

    static std::unique_ptr<ResourceBuffer> create(uint32_t width, uint32_t height, int format);
    // A working-format buffer for a pass that draws every pixel of it: its (pooled) image
    // is not cleared first, so it holds whatever it held until that pass.
    static std::unique_ptr<ResourceBuffer> createForFullDraw(uint32_t width, uint32_t height);
    // The same in another drawable format.
    static std::unique_ptr<ResourceBuffer> createForFullDraw(uint32_t width, uint32_t height, int format);
    // A buffer of the format (renderable) filled with one colour, cleared once.
    static std::unique_ptr<ResourceBuffer> createFilled(uint32_t width, uint32_t height, int format,
        const float rgba[4]);

    // Takes size and format of the pixels (107, YUY2, becomes 69) and uploads them. Sides
    // above 16384, a pitch shorter than a row or an unknown format are refused before any
    // allocation.
    void assignPixels(int format, uint32_t width, uint32_t height, const void* pixels, uint32_t pitch);
    // The image's size, format and pixels, as assignPixels.
    void assignImage(const ImageBuffer& image);
    // For an empty buffer only: format 28 or 87, rows of width x 4 bytes.
    void copyFromRGBA(int format, const void* pixels, uint32_t width, uint32_t height);
    // Releases the old texture and makes a new one, with initial pixels when given.
    void createTexture2D(const void* pixels = nullptr, uint32_t pitch = 0);

    // Views exist with the texture; these mark their first use (kept for their callers).
    void createShaderResourceView();
    void createRenderTargetView();
    void createUnorderedAccessView();

    void clear(const float rgba[4]);
    // Copies the source rectangle to this buffer's origin, only when it lies inside both.
    void copyRegion(const ResourceBuffer& source, int32_t x, int32_t y, int32_t w, int32_t h);
    std::unique_ptr<ResourceBuffer> clone() const;
    // A buffer that draws from the same image as the cached one without copying it; nobody may
    // change its pixels: ownedCopy gives a buffer of its own first.
    static std::unique_ptr<ResourceBuffer> share(const ResourceBuffer& cached);
    bool isShared() const { return shared; }
    // Makes a shared picture one its holder may change (a copy); any other is left as it is.
    static void ownedCopy(std::unique_ptr<ResourceBuffer>& image);
    // A new buffer of the size, transparent, with this content placed at (x, y) and clipped.
    std::unique_ptr<ResourceBuffer> createResized(uint32_t width, uint32_t height, int32_t x, int32_t y) const;
    // Reads the pixels back (rows of texel bytes x row texels, pitch apart).
    void readBack(void* pixels, uint32_t pitch) const;

    void release();

    uint32_t getWidth() const { return width; }
    uint32_t getHeight() const { return height; }
    int getFormat() const { return format; }
    Platform::GpuImage* getTexture() const { return texture.get(); }
    bool hasTexture() const { return texture != nullptr; }

private:
    // A buffer whose (pooled) image holds whatever it held, for callers that overwrite it.
    static std::unique_ptr<ResourceBuffer> createUncleared(uint32_t width, uint32_t height, int format);

    uint32_t width = 0;
    uint32_t height = 0;
    int format = 0;
    bool shared = false;
    Platform::GpuImagePtr texture;
};

using ResourceBufferPtr = std::unique_ptr<ResourceBuffer>;

} // namespace Media
