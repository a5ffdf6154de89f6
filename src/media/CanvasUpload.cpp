/*
 * Turns pictures drawn on the CPU into GPU texture contents. canvasFormatFor ties a buffer format
 * to the canvas format it is drawn in, and makeCanvas, upload and createBuffer all go by that
 * pairing. On the way to the GPU, texels rearranges the bytes where the two layouts differ; an
 * empty result means the canvas bytes go up as they are. The GPU calls run under the 2D draw lock.
 */
#include "media/CanvasUpload.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "media/Direct2DService.h"
#include "system/Exception.h"

namespace Media {
namespace {

constexpr int kWorkingFormat = 10;
constexpr int kRgba8 = 28;
constexpr int kBgra8 = 87;
constexpr int kAlpha8 = 65;

// The pixels of the canvas as the GPU format lays them out.
std::vector<uint8_t> texels(const Platform::Canvas& canvas, int format, uint32_t& pitch)
{
    // The caller sets pitch to the canvas's bytes per line beforehand; it is overwritten only for
    // the two formats converted here.
    const uint32_t w = static_cast<uint32_t>(canvas.width()), h = static_cast<uint32_t>(canvas.height());
    std::vector<uint8_t> out;
    if (format == kAlpha8) {
        // One byte per pixel, tightly packed: in a canvas 3 pixels wide the pitch is 3, and pixel
        // 2 takes its alpha from row byte 11 (2 * 4 + 3).
        pitch = w;
        out.resize(size_t(w) * h);
        for (uint32_t y = 0; y < h; ++y) {
            // Rows are found through bytesPerLine, not w * 4, so padding at the end of a canvas
            // row does not shift the next one.
            const uint8_t* row = canvas.bits() + y * canvas.bytesPerLine();
            for (uint32_t x = 0; x < w; ++x)
                out[size_t(y) * w + x] = row[x * 4 + 3];
        }
    } else if (format == kRgba8) {
        pitch = w * 4;
        out.resize(size_t(pitch) * h);
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* row = canvas.bits() + y * canvas.bytesPerLine();
            for (uint32_t x = 0; x < w; ++x) {
                uint8_t* p = &out[size_t(y) * pitch + x * 4];
                // Red and blue change places: canvas bytes 10, 20, 30, 255 become 30, 20, 10, 255.
                p[0] = row[x * 4 + 2];
                p[1] = row[x * 4 + 1];
                p[2] = row[x * 4 + 0];
                p[3] = row[x * 4 + 3];
            }
        }
    }
    return out;
}

void requireMatch(const Platform::Canvas& canvas, int format)
{
    // An unsupported format already throws inside canvasFormatFor; the throw below is for a
    // supported format paired with the wrong kind of canvas.
    if (CanvasUpload::canvasFormatFor(format) != canvas.format())
        throw System::Exception::makeFormat("Media::CanvasUpload::upload", "invalid pixel format.", "dxgi format = %d",
            format);
}

} // namespace

Platform::CanvasFormat CanvasUpload::canvasFormatFor(int format)
{
    switch (format) {
    case kWorkingFormat:
        return Platform::CanvasFormat::Rgba16F;
    case kRgba8:
    case kBgra8:
    case kAlpha8:
        return Platform::CanvasFormat::Bgra8;
    default:
        throw System::Exception::makeFormat("Media::CanvasUpload::canvasFormatFor", "invalid pixel format.",
            "dxgi format = %d", format);
    }
}

Platform::Canvas CanvasUpload::makeCanvas(const ResourceBuffer& buffer)
{
    return Platform::Canvas(static_cast<int>(buffer.getWidth()), static_cast<int>(buffer.getHeight()),
        canvasFormatFor(buffer.getFormat()));
}

void CanvasUpload::upload(const Platform::Canvas& canvas, ResourceBuffer& buffer)
{
    requireMatch(canvas, buffer.getFormat());
    if (!buffer.hasTexture() || buffer.getWidth() != static_cast<uint32_t>(canvas.width())
        || buffer.getHeight() != static_cast<uint32_t>(canvas.height()))
        throw System::Exception::make("Media::CanvasUpload::upload", "image size mismatch.");
    // Held over both the conversion and the upload.
    std::lock_guard lock(Direct2DService::Get().drawMutex());
    uint32_t pitch = static_cast<uint32_t>(canvas.bytesPerLine());
    std::vector<uint8_t> converted = texels(canvas, buffer.getFormat(), pitch);
    const void* pixels = converted.empty() ? static_cast<const void*>(canvas.bits()) : converted.data();
    Direct3DService::Get().context().upload(*buffer.getTexture(), pixels, pitch);
}

std::unique_ptr<ResourceBuffer> CanvasUpload::createBuffer(const Platform::Canvas& canvas, int format)
{
    requireMatch(canvas, format);
    uint32_t pitch = static_cast<uint32_t>(canvas.bytesPerLine());
    std::vector<uint8_t> converted = texels(canvas, format, pitch);
    const void* pixels = converted.empty() ? static_cast<const void*>(canvas.bits()) : converted.data();
    auto buffer = std::make_unique<ResourceBuffer>(0, 0);
    // The conversion above works on local data, so the lock is taken only for filling the new
    // buffer.
    std::lock_guard lock(Direct2DService::Get().drawMutex());
    buffer->assignPixels(format, static_cast<uint32_t>(canvas.width()), static_cast<uint32_t>(canvas.height()), pixels,
        pitch);
    return buffer;
}

} // namespace Media
