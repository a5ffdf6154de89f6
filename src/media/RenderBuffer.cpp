/*
 * Holds a render target, possibly multisampled, together with scratch buffers made on first use,
 * and brings its picture to other buffers or to CPU memory. createTexture2D comes first, as it
 * sets the size the work buffers and tiles are made from. The ways out depend on the sample count:
 * a multisampled texture offers no view for sampling and is resolved into a single-sampled image,
 * while a single-sampled one is copied, drawn or read directly. release drops the texture and the
 * scratch buffers together, whereas takePicture hands over the texture alone.
 */
#include "media/RenderBuffer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "media/PixelShader.h"
#include "media/ResourceConvert.h"
#include "system/Exception.h"
#include "system/Log.h"

namespace Media {

RenderBuffer::RenderBuffer(int format, Direct3DService::SampleDesc sampleDesc) : format(format), sampleDesc(sampleDesc)
{
    // The parameter hides the member, hence this->. A count of 0 is raised to 1 before the device
    // limits it, so the member holds the count the texture is really created with.
    this->sampleDesc.Count = direct3D->device().clampSampleCount(std::max<uint32_t>(1, sampleDesc.Count));
}

RenderBuffer::~RenderBuffer() { release(); }

// Width and height are kept, but with the texture gone createTexture2D builds a new one even for
// the same size. The shadow list ends up empty, so getShadowBuffer throws until it has entries
// again.
void RenderBuffer::release()
{
    texture.reset();
    workR32A.reset();
    work.reset();
    workR32B.reset();
    workFloatA.reset();
    workFloatB.reset();
    translucentTiles.reset();
    lights.clear();
    shadowBuffers.clear();
    litExtents.clear();
    shadowExtents.clear();
}

// Moves the texture to a new buffer without copying pixels. The size here drops to 0 with it,
// while work buffers and light lists stay, and createTexture2D must run before this buffer is
// drawn to again.
std::unique_ptr<RenderBuffer> RenderBuffer::takePicture()
{
    auto taken = std::make_unique<RenderBuffer>(format, sampleDesc);
    taken->texture = std::move(texture);
    taken->width = std::exchange(width, 0);
    taken->height = std::exchange(height, 0);
    return taken;
}

void RenderBuffer::createTexture2D(uint32_t newWidth, uint32_t newHeight)
{
    constexpr const char* place = "Media::RenderBuffer::createTexture2D";
    // Capped before the comparison below, so repeating an oversized request finds the capped
    // texture and keeps it instead of building it anew each time.
    newWidth = std::min(newWidth, ResourceBuffer::kMaxSide);
    newHeight = std::min(newHeight, ResourceBuffer::kMaxSide);
    if (texture && newWidth == width && newHeight == height)
        return;
    width = newWidth;
    height = newHeight;
    // The old texture goes before the new one is requested, so this buffer does not hold both at
    // once. If creation fails, the new size stays recorded with no texture, and a repeated call
    // tries again.
    texture.reset();
    if (width == 0 || height == 0)
        return;
    try {
        // No clear: every user draws the whole target or clears it first (the render engine
        // clears each frame), and the read-back temporaries are drawn over completely.
        texture = direct3D->device().createImage(width, height, format, true, sampleDesc.Count);
    } catch (const std::runtime_error& e) {
        System::Log::error(place, "%s", e.what());
        throw System::Exception::makeHResult("Direct3D.device->CreateTexture2D", place,
            static_cast<int32_t>(0x80004005));
    }
}

void RenderBuffer::createRenderTargetView() {}

// The pointer is borrowed: the texture still belongs to this buffer. It is null with no texture or
// with more than one sample, so multisampled callers resolve first, as getImageBuffer does.
Platform::GpuImage* RenderBuffer::createShaderResourceView()
{
    return texture && texture->samples() == 1 ? texture.get() : nullptr;
}

Platform::GpuImage* RenderBuffer::createUnorderedAccessView()
{
    return texture && texture->samples() == 1 ? texture.get() : nullptr;
}

// Chooses among three ways. Several samples always mean a resolve, whatever copy says; otherwise
// copy true takes the pixels as they are, and false draws them through the opaqueCopy shader.
std::unique_ptr<ResourceBuffer> RenderBuffer::copyToResourceBuffer(bool copy)
{
    constexpr const char* place = "Media::RenderBuffer::copyToResourceBuffer";
    if (!texture)
        return std::make_unique<ResourceBuffer>(width, height, direct3D->PixelFormat);
    // Each way below writes every pixel of the new buffer, so it is not cleared first.
    auto result = ResourceBuffer::createForFullDraw(width, height);
    if (!result->getTexture())
        return result;
    // A copy or resolve the device refuses (a frame of another format than the working one)
    // is an error: the new buffer would otherwise go out holding no picture at all.
    auto refused = [&] {
        // Only builds the exception; the two places that call it do the throwing.
        return System::Exception::makeFormat(place, "invalid pixel format.", "dxgi format = %d -> %d", format,
            direct3D->PixelFormat);
    };
    auto& context = direct3D->context();
    if (texture->samples() > 1) {
        try {
            context.resolve(*result->getTexture(), *texture);
        } catch (const std::runtime_error& e) {
            System::Log::error(place, "%s", e.what());
            throw refused();
        }
    } else if (copy) {
        if (!context.copyRegion(*result->getTexture(), 0, 0, *texture, 0, 0, width, height))
            throw refused();
    } else {
        ResourceConvert::shared().opaqueCopy().drawFromRenderBuffer(*result, *this);
    }
    return result;
}

// Size, format and clear colour count only when the slot is first filled. Later calls return the
// same buffer with whatever the last pass left in it, so a user needing a cleared one must clear
// it.
ResourceBuffer& RenderBuffer::workBuffer(std::unique_ptr<ResourceBuffer>& slot, int bufferFormat,
    const float clearColor[4])
{
    if (!slot) {
        slot = ResourceBuffer::createFilled(width, height, bufferFormat, clearColor);
    }
    return *slot;
}

ResourceBuffer& RenderBuffer::getWorkBufferR32A()
{
    static constexpr float zero[4] = {0, 0, 0, 0};
    return workBuffer(workR32A, Platform::GpuFormat::kR32F, zero);
}

ResourceBuffer& RenderBuffer::getWorkBufferR32B()
{
    static constexpr float zero[4] = {0, 0, 0, 0};
    return workBuffer(workR32B, Platform::GpuFormat::kR32F, zero);
}

ResourceBuffer& RenderBuffer::getWorkBuffer()
{
    static constexpr float zero[4] = {0, 0, 0, 0};
    return workBuffer(work, format, zero);
}

ResourceBuffer& RenderBuffer::getWorkBufferFloatA()
{
    // An alpha of -1 survives in a signed float format and differs from a written alpha of 0.
    static constexpr float empty[4] = {0, 0, 0, -1};
    return workBuffer(workFloatA, Platform::GpuFormat::kRGBA16F, empty);
}

ResourceBuffer& RenderBuffer::getWorkBufferFloatB()
{
    static constexpr float empty[4] = {0, 0, 0, -1};
    return workBuffer(workFloatB, Platform::GpuFormat::kRGBA16F, empty);
}

ResourceBuffer& RenderBuffer::getTranslucentTiles()
{
    // Rounds up so that a partial tile at the edge gets its own texel: with a side of 16, a width
    // of 33 would give (33 + 15) / 16 = 3. Unlike the work buffers, the tiles are rebuilt when
    // this count changes.
    const uint32_t across = (width + kLightTileSide - 1) / kLightTileSide;
    const uint32_t down = (height + kLightTileSide - 1) / kLightTileSide;
    if (!translucentTiles || translucentTiles->getWidth() != across || translucentTiles->getHeight() != down) {
        static constexpr float zero[4] = {0, 0, 0, 0};
        translucentTiles = ResourceBuffer::createFilled(across, down, Platform::GpuFormat::kR32F, zero);
    }
    return *translucentTiles;
}

ResourceBuffer& RenderBuffer::getShadowBuffer(size_t n)
{
    // at() throws for an index beyond the list, so the list must be sized before this call.
    auto& slot = shadowBuffers.at(n);
    if (!slot) {
        // Raised to 1 while still signed; a setting of -1 cast directly would become 4294967295.
        // The setting is read only when the slot is filled, so a change reaches buffers made
        // afterwards.
        const auto side = static_cast<uint32_t>(std::max(direct3D->ShadowBufferSize, 1));
        static constexpr float far[4] = {1, 1, 1, 1};
        slot = ResourceBuffer::createFilled(side, side, Platform::GpuFormat::kRG32F, far);
    }
    return *slot;
}

// With no texture the destination is left untouched. Otherwise it needs room for height rows of
// pitch bytes.
void RenderBuffer::readBackInto(void* pixels, uint32_t pitch)
{
    if (!texture)
        return;
    if (texture->samples() > 1) {
        // A multisampled frame is resolved first; only single-sample images read back.
        auto resolved = direct3D->device().createImage(width, height, format, true, 1);
        direct3D->context().resolve(*resolved, *texture);
        direct3D->context().readBack(*resolved, pixels, pitch);
        return;
    }
    direct3D->context().readBack(*texture, pixels, pitch);
}

void RenderBuffer::readBackConverted(int targetFormat, PixelShader& shader, void* pixels, uint32_t pitch)
{
    // Single-sampled, so readBackInto reads it without a resolve. The pitch has to suit
    // targetFormat, not this buffer's format.
    RenderBuffer temporary(targetFormat, {1, 0});
    temporary.createTexture2D(width, height);
    shader.drawFromView(temporary, createShaderResourceView(), nullptr);
    temporary.readBackInto(pixels, pitch);
}

std::shared_ptr<ImageBuffer> RenderBuffer::readBackImage()
{
    auto image = ImageBuffer::makeShared(format, static_cast<int32_t>(width), static_cast<int32_t>(height));
    readBackInto(image->data(), static_cast<uint32_t>(image->pitch()));
    return image;
}

std::shared_ptr<ImageBuffer> RenderBuffer::readBackImageYUY2()
{
    if (format != PixelFormat::kRGBA8)
        throw System::Exception::makeFormat("Media::RenderBuffer::readBackImageYUY2", "invalid pixel format.",
            "dxgi format = %d", format);
    const uint32_t rowBytes = width * 4;
    // Multiplied as size_t, so large pictures do not overflow 32 bits; 1920 x 1080 takes 7680 x
    // 1080 = 8294400 bytes. The vector starts zeroed, so with no texture zeros are packed.
    std::vector<uint8_t> rows(size_t(rowBytes) * height);
    readBackInto(rows.data(), rowBytes);
    return ImageBuffer::packYUY2(rows.data(), rowBytes, static_cast<int32_t>(width), static_cast<int32_t>(height));
}

std::shared_ptr<ImageBuffer> RenderBuffer::getImageBuffer(int32_t imageFormat, bool straightAlpha)
{
    auto& convert = ResourceConvert::shared();
    // Only a single-sampled image can be sampled by the conversion pass.
    if (texture && texture->samples() > 1) {
        auto resolved = copyToResourceBuffer(true);
        return convert.readBack(*resolved, imageFormat, straightAlpha, direct3D->OutputYUVColorSpace,
            direct3D->OutputYUVColorRange);
    }
    return convert.readBack(*this, imageFormat, straightAlpha, direct3D->OutputYUVColorSpace,
        direct3D->OutputYUVColorRange);
}

void RenderBuffer::copyToRGBA(void* destination)
{
    // Both accepted formats take four bytes a pixel, which the tight pitch of width * 4 relies on.
    // Bytes keep the texture's own order, so format 87 arrives as B, G, R, A.
    if (format != 28 && format != 87)
        throw System::Exception::make("Media::RenderBuffer::copyToRGBA", "invalid pixel format.");
    readBackInto(destination, width * 4);
}

} // namespace Media
