#include "media/ImageService.h"

#include "media/PixelFormat.h"
#include "platform/image/ImageFile.h"
#include "system/Exception.h"
#include "system/Text.h"

namespace Media {
namespace {

constexpr const char* kLoadPlace = "Media::ImageService::loadFromFile";
constexpr const char* kProbePlace = "Media::ImageService::canLoadFile";
constexpr const char* kSavePlace = "Media::ImageService::saveToFile";

struct SourceLayout {
    int32_t format;
    Platform::PixelLayout layout;
};

// The pixel formats an encoder can take, and how their bytes lie.
constexpr SourceLayout kSourceLayouts[] = {
    {PixelFormat::kRGBA8, Platform::PixelLayout::Rgba},
    {PixelFormat::kBGRA8, Platform::PixelLayout::Bgra},
    {PixelFormat::kBGRX8, Platform::PixelLayout::Bgrx},
};

const SourceLayout* findLayout(int32_t format)
{
    for (const SourceLayout& s : kSourceLayouts)
        if (s.format == format)
            return &s;
    return nullptr;
}

Platform::ImageContainer platformContainer(ImageService::Container container)
{
    static const Platform::ImageContainer table[] = {
        Platform::ImageContainer::Png, Platform::ImageContainer::Jpeg, Platform::ImageContainer::Bmp};
    return table[static_cast<int>(container)];
}

// A JPEG file has no alpha: the frame's pixels are read as B, G, R and a padding byte.
int32_t jpegSourceFormat(const ImageBuffer& image)
{
    return image.format() == PixelFormat::kBGRA8 ? PixelFormat::kBGRX8 : image.format();
}

} // namespace

ImageService::ImageService() = default;

ImageService& ImageService::Get()
{
    ImageService* service = get();
    if (!service)
        throw System::Exception::make("Media::ImageService::Get", "ImageService not acquired.");
    return *service;
}

std::shared_ptr<ImageBuffer> ImageService::loadFromFile(const std::u16string& path) const
{
    const std::string file = System::WideToUtf8(path);
    std::shared_ptr<ImageBuffer> image;
    try {
        Platform::ImageFile::read(file, [&image](int width, int height, size_t& pitch) {
            image = ImageBuffer::makeShared(PixelFormat::kRGBA8, width, height);
            pitch = static_cast<size_t>(image->pitch());
            return image->data();
        });
    } catch (const Platform::ImageFileError& e) {
        throw System::Exception::make(kLoadPlace, e.what());
    }
    return image;
}

bool ImageService::canLoadFile(const std::u16string& path, ImageInfo& info) const
{
    int width = 0, height = 0;
    try {
        Platform::ImageFile::probe(System::WideToUtf8(path), width, height);
    } catch (const Platform::ImageFileError& e) {
        throw System::Exception::make(kProbePlace, e.what());
    }
    info.format = PixelFormat::kRGBA8;
    info.width = width;
    info.height = height;
    return true;
}

void ImageService::saveToFile(const std::u16string& path, const void* pixels, int32_t width, int32_t height,
    int32_t stride, int32_t sourceFormat, Container container, int32_t quality) const
{
    const SourceLayout* source = findLayout(sourceFormat);
    if (!source)
        throw System::Exception::make(kSavePlace, "IWICFormatConverter can not convert.");
    try {
        Platform::ImageFile::write(System::WideToUtf8(path), static_cast<const uint8_t*>(pixels), width, height,
            stride, source->layout, platformContainer(container), quality);
    } catch (const Platform::ImageFileError& e) {
        throw System::Exception::make(kSavePlace, e.what());
    }
}

std::string ImageService::encode(const std::u16string& name, const void* pixels, int32_t width, int32_t height,
    int32_t stride, int32_t sourceFormat, Container container, int32_t quality) const
{
    const SourceLayout* source = findLayout(sourceFormat);
    if (!source)
        throw System::Exception::make(kSavePlace, "IWICFormatConverter can not convert.");
    try {
        return Platform::ImageFile::encode(System::WideToUtf8(name), static_cast<const uint8_t*>(pixels), width,
            height, stride, source->layout, platformContainer(container), quality);
    } catch (const Platform::ImageFileError& e) {
        throw System::Exception::make(kSavePlace, e.what());
    }
}

std::string ImageService::encodeImage(const std::u16string& name, const ImageBuffer& image, Container container,
    int32_t quality) const
{
    const int32_t format = container == Container::Jpeg ? jpegSourceFormat(image) : image.format();
    return encode(name, image.data(), image.width(), image.height(), image.pitch(), format, container, quality);
}

void ImageService::setImageQuality(const ImageBuffer& image, const std::u16string& path, int32_t quality) const
{
    saveToFile(path, image.data(), image.width(), image.height(), image.pitch(), jpegSourceFormat(image),
        Container::Jpeg, quality);
}

void ImageService::savePng(const ImageBuffer& image, const std::u16string& path) const
{
    saveToFile(path, image.data(), image.width(), image.height(), image.pitch(), image.format(), Container::Png);
}

} // namespace Media
