#pragma once
// Image files in and out of CPU images: frame 0 of PNG (8 and 16 bits a channel), JPEG,
// BMP, GIF, WebP and the other installed formats is decoded into a straight-alpha RGBA
// image (format 28); images in 8-bit formats are written as PNG, JPEG or BMP. The size is
// checked from the file's header before any pixel memory is allocated; a damaged file is
// refused with a clear error and leaves no image, a failed save leaves no file.
#include <cstdint>
#include <memory>
#include <string>

#include "media/ImageBuffer.h"
#include "system/Service.h"

namespace Media {

class ImageService : public System::Service<ImageService> {
public:
    // PngQuick: PNG compressed for speed, for the many files of a numbered export.
    enum class Container { Png, Jpeg, Bmp, PngQuick };

    // What canLoadFile reports of a file.
    struct ImageInfo {
        int32_t format = 0;
        int32_t width = 0;
        int32_t height = 0;
    };

    ImageService();
    // The acquired service; throws when it is not acquired.
    static ImageService& Get();

    // Frame 0 of the file as a new image of format 28.
    std::shared_ptr<ImageBuffer> loadFromFile(const std::u16string& path) const;
    // One of the installation's PNG pictures ("%AppInstall%/assets/NAME.png") as a bitmap
    // to draw: format 87 (B, G, R, A), premultiplied. A name that is not a plain file name,
    // and a picture that is missing or cannot be decoded, throw.
    std::shared_ptr<ImageBuffer> loadFromResource(const std::u16string& name) const;
    // Whether frame 0 can be decoded, with its size and the format it loads as (28). The
    // whole picture is decoded, so a file whose header reads but whose pixels are damaged
    // is refused here, with the decoder's reason, rather than at every draw. A caller that
    // wants the picture too takes it through decoded. A file that cannot be decoded throws.
    bool canLoadFile(const std::u16string& path, ImageInfo& info,
        std::shared_ptr<ImageBuffer>* decoded = nullptr) const;

    // Writes one frame. sourceFormat: 28 (R, G, B, A), 87 (B, G, R, A) or 88 (B, G, R, x);
    // anything else fails with "IWICFormatConverter can not convert.". quality: JPEG
    // quality in percent, -1 for the encoder's default.
    void saveToFile(const std::u16string& path, const void* pixels, int32_t width, int32_t height, int32_t stride,
        int32_t sourceFormat, Container container, int32_t quality = -1) const;
    // The bytes saveToFile would write, for a caller that writes the file itself; the
    // name only goes into the error texts.
    std::string encode(const std::u16string& name, const void* pixels, int32_t width, int32_t height, int32_t stride,
        int32_t sourceFormat, Container container, int32_t quality = -1) const;
    // The image (28, 87 or 88) as the bytes of a PNG file, or of a JPEG file of the quality
    // with its pixels taken as 32-bit BGR.
    std::string encodeImage(const std::u16string& name, const ImageBuffer& image, Container container,
        int32_t quality = -1) const;
    // The image as a JPEG file of the quality (percent), its pixels taken as 32-bit BGR.
    void setImageQuality(const ImageBuffer& image, const std::u16string& path, int32_t quality) const;
    // The image (28, 87 or 88) as a PNG file.
    void savePng(const ImageBuffer& image, const std::u16string& path) const;
};

} // namespace Media
