/*
 * Manages a GPU texture together with its size and format: making it, filling it from memory,
 * copying between buffers and reading it back. New drawable textures are cleared, because the
 * device may hand out used images; the createUncleared path skips that for callers that overwrite
 * everything. Pixels from outside go through assignPixels, which checks them before
 * createTexture2D replaces the old texture. A buffer made by share uses the same texture as its
 * source, so ownedCopy has to come before drawing into it. A buffer without a texture is a valid
 * empty state that clearing, copying and reading back pass over.
 */
#include "media/ResourceBuffer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "media/ImageBuffer.h"
#include "media/ResourceConvert.h"
#include "system/Exception.h"
#include "system/Log.h"

namespace Media {
namespace {

// Reported for each failed texture creation, whatever the cause; the device's own message goes to
// the log.
constexpr int32_t kFail = static_cast<int32_t>(0x80004005);

// Formats drawn into, written as storage and cleared; every other format is an upload.
bool isRenderable(const Direct3DService& service, int format)
{
    return format == service.PixelFormat || format == service.MaskFormat || format == Platform::GpuFormat::kR32F
        || format == Platform::GpuFormat::kRG32F || format == Platform::GpuFormat::kRGBA32F;
}

int gpuFormatOf(int format)
{
    // The buffer keeps 107 as its format and only the GPU image uses the pair format, so code that
    // works out row sizes must convert the format first.
    return format == 107 ? Platform::GpuFormat::kYUY2Pairs : format;
}

} // namespace

ResourceBuffer::ResourceBuffer(uint32_t width, uint32_t height)
    : ResourceBuffer(width, height, Direct3DService::Get().PixelFormat)
{
}

ResourceBuffer::ResourceBuffer(uint32_t width, uint32_t height, int format)
    : width(std::min(width, kMaxSide)), height(std::min(height, kMaxSide)), format(format)
{
    // The bare names are the parameters here, so this-> is needed to read the clamped members. If
    // just one side is 0, createTexture2D makes no texture but the other side keeps its value.
    if (this->width != 0 || this->height != 0)
        createTexture2D();
}

ResourceBuffer::ResourceBuffer(const ImageBuffer& image, const YUVformat::Choice& choice)
    : format(direct3D->PixelFormat)
{
    // A never-sized image has nothing to upload: the buffer stays empty.
    if (image.width() <= 0 || image.height() <= 0)
        return;
    // Pixels already in the working format are uploaded directly. Others are converted into a
    // temporary buffer, whose texture is then moved into this one.
    if (image.format() == format)
        assignImage(image);
    else
        *this = std::move(*ResourceConvert::shared().convert(image, choice));
}

ResourceBuffer::~ResourceBuffer() { release(); }

// The source ends up with size 0, no texture and no shared mark, but keeps its format. Without the
// self check, release would drop the very texture being moved.
ResourceBuffer& ResourceBuffer::operator=(ResourceBuffer&& other) noexcept
{
    if (this != &other) {
        release();
        width = std::exchange(other.width, 0);
        height = std::exchange(other.height, 0);
        format = other.format;
        shared = std::exchange(other.shared, false);
        texture = std::move(other.texture);
    }
    return *this;
}

std::unique_ptr<ResourceBuffer> ResourceBuffer::create(uint32_t width, uint32_t height, int format)
{
    return std::make_unique<ResourceBuffer>(width, height, format);
}

// The texture may still show an earlier picture, so the caller must draw every pixel. Use create
// when part of it may stay untouched.
std::unique_ptr<ResourceBuffer> ResourceBuffer::createForFullDraw(uint32_t width, uint32_t height)
{
    return createUncleared(width, height, Direct3DService::Get().PixelFormat);
}

std::unique_ptr<ResourceBuffer> ResourceBuffer::createForFullDraw(uint32_t width, uint32_t height, int format)
{
    return createUncleared(width, height, format);
}

std::unique_ptr<ResourceBuffer> ResourceBuffer::createFilled(uint32_t width, uint32_t height, int format,
    const float rgba[4])
{
    auto buffer = createUncleared(width, height, format);
    buffer->clear(rgba);
    return buffer;
}

std::unique_ptr<ResourceBuffer> ResourceBuffer::createUncleared(uint32_t width, uint32_t height, int format)
{
    // Starting from 0 x 0 keeps the constructor from making and clearing a texture; the real size
    // is set afterwards. If either side is 0, both become 0, so 640 x 0 gives an empty 0 x 0
    // buffer.
    auto buffer = std::make_unique<ResourceBuffer>(0, 0, format);
    buffer->width = std::min(width, kMaxSide);
    buffer->height = std::min(height, kMaxSide);
    if (buffer->width == 0 || buffer->height == 0) {
        buffer->width = buffer->height = 0;
        return buffer;
    }
    try {
        buffer->texture = buffer->direct3D->device().createImage(buffer->width, buffer->height, gpuFormatOf(buffer->format),
            isRenderable(*buffer->direct3D, buffer->format));
    } catch (const std::runtime_error& e) {
        System::Log::error("Media::ResourceBuffer::createTexture2D", "%s", e.what());
        throw System::Exception::makeHResult("Direct3D.device->CreateTexture2D", "Media::ResourceBuffer::createTexture2D",
            kFail);
    }
    return buffer;
}

// Width, height and format must be set before the call. If creation or upload fails, the texture
// is dropped but those fields keep their values.
void ResourceBuffer::createTexture2D(const void* pixels, uint32_t pitch)
{
    constexpr const char* place = "Media::ResourceBuffer::createTexture2D";
    release();
    if (width == 0 || height == 0)
        return;
    try {
        texture = direct3D->device().createImage(width, height, gpuFormatOf(format), isRenderable(*direct3D, format));
        if (pixels)
            direct3D->context().upload(*texture, pixels, pitch);
        else if (texture->renderable()) {
            // Pooled images hold what their last owner drew: a new buffer starts transparent.
            static constexpr float transparent[4] = {0, 0, 0, 0};
            direct3D->context().clear(*texture, transparent);
        }
    } catch (const std::runtime_error& e) {
        texture.reset();
        System::Log::error(place, "%s", e.what());
        throw System::Exception::makeHResult("Direct3D.device->CreateTexture2D", place, kFail);
    }
}

// All checks run before a field changes, so a refused call leaves the buffer and its picture as
// they were. An oversized image is refused here rather than clamped as in the constructors.
void ResourceBuffer::assignPixels(int newFormat, uint32_t newWidth, uint32_t newHeight, const void* pixels,
    uint32_t pitch)
{
    constexpr const char* place = "Media::ResourceBuffer::assignImage";
    const int gpuFormat = gpuFormatOf(newFormat);
    const uint32_t texelBytes = Platform::gpuFormatTexelBytes(gpuFormat);
    // Sizes come from files and plugins: check them before anything is allocated.
    if (texelBytes == 0)
        throw System::Exception::makeFormat(place, "invalid pixel format.", "dxgi format = %d", newFormat);
    if (newWidth > kMaxSide || newHeight > kMaxSide)
        throw System::Exception::makeFormat(place, "image size too large.", "%u x %u", newWidth, newHeight);
    // Worked out in 64 bits so that the product cannot wrap. Five texels of 4 bytes need a row of
    // 20, so a pitch of 16 is refused and 32 is accepted. An image with a zero side skips this
    // check, since no pixels are read.
    const uint64_t row = uint64_t(Platform::gpuFormatRowTexels(gpuFormat, newWidth)) * texelBytes;
    if (newWidth && newHeight && (!pixels || pitch < row))
        throw System::Exception::makeFormat(place, "invalid image pitch.", "pitch %u < row %llu", pitch,
            static_cast<unsigned long long>(row));
    width = newWidth;
    height = newHeight;
    format = newFormat;
    createTexture2D(pixels, pitch);
}

void ResourceBuffer::assignImage(const ImageBuffer& image)
{
    assignPixels(image.format(), static_cast<uint32_t>(image.width()), static_cast<uint32_t>(image.height()),
        image.data(), static_cast<uint32_t>(image.pitch()));
}

void ResourceBuffer::copyFromRGBA(int newFormat, const void* pixels, uint32_t newWidth, uint32_t newHeight)
{
    constexpr const char* place = "Media::ResourceBuffer::copyFromRGBA";
    // Works only on a buffer that never had a size: release keeps width and height, so a released
    // buffer is refused too.
    if (texture || width || height)
        throw System::Exception::make(place, "already allocated resource buffer.");
    if (newFormat != 28 && newFormat != 87)
        throw System::Exception::make(place, "invalid pixel format.");
    // The rows are taken as tightly packed, so a width of 100 means a pitch of 400.
    assignPixels(newFormat, newWidth, newHeight, pixels, newWidth * 4);
}

// These three calls do nothing: whether the image can be drawn into is settled by isRenderable
// when the texture is made.
void ResourceBuffer::createShaderResourceView() {}
void ResourceBuffer::createRenderTargetView() {}
void ResourceBuffer::createUnorderedAccessView() {}

// On a shared buffer this also changes the picture of every other buffer that uses the texture.
void ResourceBuffer::clear(const float rgba[4])
{
    if (texture)
        direct3D->context().clear(*texture, rgba);
}

void ResourceBuffer::copyRegion(const ResourceBuffer& source, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!texture || !source.texture)
        return;
    // Negative values wrap to huge unsigned ones and fall outside, as the checks intend.
    const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
    const uint32_t uw = static_cast<uint32_t>(w), uh = static_cast<uint32_t>(h);
    // The region lands at the top left corner of this buffer, whatever its place in the source.
    direct3D->context().copyRegion(*texture, 0, 0, *source.texture, ux, uy, uw, uh);
}

// The copy is in the working format, not this buffer's own. If there is no texture, or the copy is
// refused, the result is a transparent picture of the same size.
std::unique_ptr<ResourceBuffer> ResourceBuffer::clone() const
{
    // The copy overwrites every pixel, so the new image is cleared only when it cannot be made.
    auto copy = createUncleared(width, height, direct3D->PixelFormat);
    if (copy->texture
        && !(texture && direct3D->context().copyRegion(*copy->texture, 0, 0, *texture, 0, 0, width, height))) {
        static constexpr float transparent[4] = {0, 0, 0, 0};
        copy->clear(transparent);
    }
    return copy;
}

// Both buffers refer to one texture, so drawing through either shows in both. Only the new one is
// marked as shared.
std::unique_ptr<ResourceBuffer> ResourceBuffer::share(const ResourceBuffer& cached)
{
    auto view = std::make_unique<ResourceBuffer>(0, 0);
    view->width = cached.width;
    view->height = cached.height;
    view->format = cached.format;
    view->texture = cached.texture;
    view->shared = true;
    return view;
}

// Call this before drawing into an image that may come from share. Null and unshared images are
// left alone.
void ResourceBuffer::ownedCopy(std::unique_ptr<ResourceBuffer>& image)
{
    if (image && image->shared)
        image = image->clone();
}

std::unique_ptr<ResourceBuffer> ResourceBuffer::createResized(uint32_t newWidth, uint32_t newHeight, int32_t x,
    int32_t y) const
{
    auto resized = createUncleared(newWidth, newHeight, format);
    const float transparent[4] = {0, 0, 0, 0};
    resized->clear(transparent);
    if (!texture || !resized->texture)
        return resized;
    // The overlap is worked out in source coordinates, in 64 bits so that negating x cannot
    // overflow. Width 100 cut to 60 with x -30 gives left 30 and right 90, so 60 columns go to
    // column 0. With x 20, left is 0, right is 40 and dx is 20, so 40 columns land at 20 to 59.
    // Without an overlap the result stays transparent.
    const int64_t left = std::max<int64_t>(0, -int64_t(x));
    const int64_t top = std::max<int64_t>(0, -int64_t(y));
    const int64_t right = std::min<int64_t>(width, int64_t(resized->width) - x);
    const int64_t bottom = std::min<int64_t>(height, int64_t(resized->height) - y);
    const int64_t dx = std::max<int64_t>(0, x), dy = std::max<int64_t>(0, y);
    if (dx < resized->width && dy < resized->height && left < right && top < bottom)
        direct3D->context().copyRegion(*resized->texture, uint32_t(dx), uint32_t(dy), *texture, uint32_t(left),
            uint32_t(top), uint32_t(right - left), uint32_t(bottom - top));
    return resized;
}

// Without a texture, the caller's memory is left unwritten.
void ResourceBuffer::readBack(void* pixels, uint32_t pitch) const
{
    if (texture)
        direct3D->context().readBack(*texture, pixels, pitch);
}

// Size and format stay, so createTexture2D can make a new texture of the same kind.
void ResourceBuffer::release()
{
    texture.reset();
    shared = false;
}

} // namespace Media
