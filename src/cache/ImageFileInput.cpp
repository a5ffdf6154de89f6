/*
 * Presents a still image file as a video input with a single frame. open only probes the size and
 * fills in the stream information; the pixels are decoded when readVideo is called. Failures in
 * either step become a null result, so no exception from the image reader reaches the caller.
 */
#include "cache/ImageFileInput.h"

#include <exception>

#include "media/PixelFormat.h"
#include "platform/image/ImageFile.h"
#include "plugin/InputService.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Cache {

std::shared_ptr<Plugin::InputFile> ImageFileInput::open(const std::u16string& path, int32_t kind)
{
    if (kind != Plugin::InputService::kVideo)
        return nullptr;
    int width = 0;
    int height = 0;
    try {
        Platform::ImageFile::probe(System::WideToUtf8(path), width, height);
    } catch (const std::exception&) {
        return nullptr; // not an image: another reader's file, or none at all
    }
    std::shared_ptr<ImageFileInput> file(new ImageFileInput(path));
    file->info.flags = kFlagVideo;
    file->info.frameCount = 1;
    file->info.format = Media::PixelFormat::kRGBA8;
    file->info.width = width;
    file->info.height = height;
    // One frame at rate 1 over scale 1 makes the picture a one-second stream.
    file->info.rate = 1;
    file->info.scale = 1;
    file->info.videoTracks = 1;
    file->info.readerName = u"Image File Reader";
    return file;
}

std::shared_ptr<Media::ImageBuffer> ImageFileInput::readVideo(int32_t frame)
{
    if (frame != 0)
        return nullptr;
    try {
        std::shared_ptr<Media::ImageBuffer> image;
        // The reader asks for its destination once the size is known and writes straight into the
        // new buffer. It needs the buffer's own pitch to place each row.
        Platform::ImageFile::read(System::WideToUtf8(path), [&](int width, int height, size_t& pitch) {
            image = Media::ImageBuffer::makeShared(Media::PixelFormat::kRGBA8, width, height);
            pitch = size_t(image->pitch());
            return image->data();
        });
        return image;
    } catch (const std::exception& e) {
        // Logged, unlike a failed probe, because this file was already recognised as an image.
        System::Log::warn("Cache::ImageFileInput::readVideo", "image file read failed : %s (%s)",
            System::WideToUtf8(path).c_str(), e.what());
        return nullptr;
    }
}

} // namespace Cache
