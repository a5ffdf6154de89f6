#pragma once
// Still image files (PNG, JPEG, BMP and the other formats of the platform's image
// readers) opened as one-frame video files: the input service's reader when no other
// reader is registered, and the last resort after them.
#include <cstdint>
#include <memory>
#include <string>

#include "plugin/InputFile.h"

namespace Cache {

class ImageFileInput : public Plugin::InputFile {
public:
    // The file opened for video, or none (audio, not an image, unreadable).
    static std::shared_ptr<Plugin::InputFile> open(const std::u16string& path, int32_t kind);

    std::shared_ptr<Media::ImageBuffer> readVideo(int32_t frame) override;
    std::shared_ptr<Media::AudioBlockBuffer> readAudio(int32_t) override { return nullptr; }

private:
    explicit ImageFileInput(std::u16string path) : path(std::move(path)) {}
    const std::u16string path;
};

} // namespace Cache
