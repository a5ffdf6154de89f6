#pragma once
// The render target of one frame or scene: a texture that may be multisampled, five work
// buffers made on first use, the light list of the current camera scope and its shadow
// buffers, and the read-back paths.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/ResourceBuffer.h"

namespace Media {

class ImageBuffer;
class PixelShader;

// One light of the lighting constants: 48 bytes.
struct LightSource {
    int32_t type = 0;
    float pos[3] = {0, 0, 0};
    float col[4] = {0, 0, 0, 0};
    float range = 0;
    float depth = 0;
    float dummy[2] = {0, 0};
};
static_assert(sizeof(LightSource) == 48);

class RenderBuffer : public Direct3DInstance {
public:
    static constexpr size_t kMaxLights = 8;

    RenderBuffer(int format, Direct3DService::SampleDesc sampleDesc);
    ~RenderBuffer();
    RenderBuffer(const RenderBuffer&) = delete;
    RenderBuffer& operator=(const RenderBuffer&) = delete;

    // Nothing when the size is unchanged; else a new texture (sides clamped to 16384).
    void createTexture2D(uint32_t width, uint32_t height);
    void createRenderTargetView();
    Platform::GpuImage* createShaderResourceView(); // single-sampled buffers only; else null
    Platform::GpuImage* createUnorderedAccessView();

    // A working-format copy of the frame: resolved when multisampled, else copied as it is
    // (copy flag) or drawn through the opaque copy (image-set shader 14: alpha 1).
    std::unique_ptr<ResourceBuffer> copyToResourceBuffer(bool copy);

    ResourceBuffer& getWorkBufferR32A();
    ResourceBuffer& getWorkBufferR32B();
    ResourceBuffer& getWorkBuffer();
    ResourceBuffer& getWorkBufferFloatA();
    ResourceBuffer& getWorkBufferFloatB();
    // One mark per tile of kLightTileSide x kLightTileSide pixels (R32F, 0 unmarked): where a
    // lit draw of the current camera scope put a surface into the translucent layer.
    static constexpr uint32_t kLightTileSide = 16;
    ResourceBuffer& getTranslucentTiles();
    // Slot n of the shadow-buffer list (sized by the render engine); std::out_of_range past it.
    ResourceBuffer& getShadowBuffer(size_t n);

    // The frame in the buffer's own format, rows pitch apart (single-sampled buffers).
    void readBackInto(void* pixels, uint32_t pitch);
    // The frame drawn through shader into a temporary buffer of the format, then read back.
    void readBackConverted(int format, PixelShader& shader, void* pixels, uint32_t pitch);
    // The frame as an image of the buffer's own format and size.
    std::shared_ptr<ImageBuffer> readBackImage();
    // The frame of an RGBA8 buffer holding Y, U, V per pixel, packed by pairs into a YUY2
    // image (format 107); other formats fail with "invalid pixel format.".
    std::shared_ptr<ImageBuffer> readBackImageYUY2();
    // The frame (working format) as an image of the format: 13 and 107 through the output
    // YUV colour space and range of the service; 28 and 87 with straight alpha when
    // straightAlpha is set, else premultiplied with each channel within alpha; 88 opaque.
    // A multisampled frame is resolved first.
    std::shared_ptr<ImageBuffer> getImageBuffer(int32_t format, bool straightAlpha);
    // Format 28 or 87 only ("invalid pixel format."): tightly packed rows of width x 4 bytes.
    void copyToRGBA(void* destination);

    void release();
    // A buffer of the same format holding this one's picture and nothing else; this one is
    // left without a picture (createTexture2D makes a new one). The picture is not copied.
    std::unique_ptr<RenderBuffer> takePicture();

    uint32_t getWidth() const { return width; }
    uint32_t getHeight() const { return height; }
    int getFormat() const { return format; }
    Direct3DService::SampleDesc getSampleDesc() const { return sampleDesc; }
    Platform::GpuImage* getTexture() const { return texture.get(); }

    std::vector<LightSource> lights;
    std::vector<std::unique_ptr<ResourceBuffer>> shadowBuffers;

    // A rectangle of pixels or texels: left and top inside, right and bottom past the end.
    struct Extent {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        bool empty() const { return right <= left || bottom <= top; }
        void add(const Extent& other)
        {
            if (other.empty())
                return;
            *this = empty() ? other
                            : Extent{std::min(left, other.left), std::min(top, other.top),
                                  std::max(right, other.right), std::max(bottom, other.bottom)};
        }
    };
    // Where each lit draw of the current camera scope reached the frame, and, per light, where
    // the draws reached its shadow map: the lighting pass and the shadow filter leave the
    // rest, which holds what it was cleared to, alone.
    std::vector<Extent> litExtents;
    std::vector<Extent> shadowExtents;

private:
    ResourceBuffer& workBuffer(std::unique_ptr<ResourceBuffer>& slot, int format, const float clearColor[4]);

    uint32_t width = 0;
    uint32_t height = 0;
    int format;
    Direct3DService::SampleDesc sampleDesc;
    Platform::GpuImagePtr texture;
    std::unique_ptr<ResourceBuffer> workR32A, work, workR32B, workFloatA, workFloatB, translucentTiles;
};

} // namespace Media
