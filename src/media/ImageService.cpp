/*
 * Moves pictures between image files and ImageBuffer objects, leaving the file formats themselves
 * to Platform::ImageFile. Loading goes through decode, which lets the reader write straight into a
 * newly made image. Writing ends in saveToFile or encode, which translate the pixel format and the
 * container for the platform; the other writing methods only choose arguments for those two.
 * Platform::ImageFileError is caught where the platform is called and rethrown as a System
 * exception naming the place.
 */
#include "media/ImageService.h"

#include "media/PixelFormat.h"
#include "platform/image/ImageFile.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Text.h"

namespace Media {
namespace {

constexpr const char* kLoadPlace = "Media::ImageService::loadFromFile";
constexpr const char* kProbePlace = "Media::ImageService::canLoadFile";
constexpr const char* kSavePlace = "Media::ImageService::saveToFile";

// Pairs a pixel format number with the byte order the encoder is told to expect.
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

// Gives null for a format that no encoder takes; saveToFile and encode turn that into their error.
// The pointer stays valid, as the table is a constant.
const SourceLayout* findLayout(int32_t format)
{
    for (const SourceLayout& s : kSourceLayouts)
        if (s.format == format)
            return &s;
    return nullptr;
}

Platform::ImageContainer platformContainer(ImageService::Container container)
{
    // Indexed by the enumerator's value, so the entries must keep the order of
    // ImageService::Container: Png is 0, PngQuick 3. A new container needs its entry at the same
    // position.
    static const Platform::ImageContainer table[] = {
        Platform::ImageContainer::Png, Platform::ImageContainer::Jpeg, Platform::ImageContainer::Bmp,
        Platform::ImageContainer::PngQuick};
    return table[static_cast<int>(container)];
}

// A JPEG file has no alpha: the frame's pixels are read as B, G, R and a padding byte.
int32_t jpegSourceFormat(const ImageBuffer& image)
{
    // Only the label changes: the bytes are not touched, and colours are not divided by alpha.
    // RGBA8 and other formats keep their own number.
    return image.format() == PixelFormat::kBGRA8 ? PixelFormat::kBGRX8 : image.format();
}

// A picture that cannot be read is asked for again in every frame that shows it: its error
// goes to the log once per file in a run.
std::runtime_error readError(const char* place, const std::string& file, const char* what)
{
    // Returned rather than thrown, so the throw stands in the caller. Only the logging is limited
    // to once per file; the caller still gets an exception each time.
    return System::Exception::makeOnce(file, place, what);
}

} // namespace

ImageService::ImageService() = default;

ImageService& ImageService::Get()
{
    // Code that can go on without the service can test get() for null; this method is for code
    // that cannot.
    ImageService* service = get();
    if (!service)
        throw System::Exception::make("Media::ImageService::Get", "ImageService not acquired.");
    return *service;
}

namespace {

// Frame 0 of the file, decoded as R, G, B, A bytes into an image of the format; throws the
// platform's file errors.
std::shared_ptr<ImageBuffer> decode(const std::string& file, int32_t format)
{
    // The format only labels the new image; the bytes arrive as R, G, B, A whatever it says, so a
    // caller asking for another order must swap them itself.
    std::shared_ptr<ImageBuffer> image;
    // The reader calls back with the picture's size, and the lambda answers with the pitch and the
    // address to fill. The image is captured by reference so that it outlives the call, and is
    // released if the reader throws.
    Platform::ImageFile::read(file, [&image, format](int width, int height, size_t& pitch) {
        image = ImageBuffer::makeShared(format, width, height);
        pitch = static_cast<size_t>(image->pitch());
        return image->data();
    });
    return image;
}

} // namespace

std::shared_ptr<ImageBuffer> ImageService::loadFromFile(const std::u16string& path) const
{
    const std::string file = System::WideToUtf8(path);
    try {
        return decode(file, PixelFormat::kRGBA8);
    } catch (const Platform::ImageFileError& e) {
        throw readError(kLoadPlace, file, e.what());
    }
}

std::shared_ptr<ImageBuffer> ImageService::loadFromResource(const std::u16string& name) const
{
    constexpr const char* kPlace = "Media::ImageService::loadFromResource";
    // Only the assets' own pictures: no folder, no way out of it.
    if (name.empty() || name.find_first_of(u"/\\") != std::u16string::npos)
        throw System::Exception::makeFormat(kPlace, "FindResource() failed.", "name=%s", System::WideToUtf8(name).c_str());
    // The extension is added here, so the name comes without it: "logo" stands for
    // assets/logo.png.
    const std::string file = System::WideToUtf8(System::FileName::expand(u"%AppInstall%/assets/" + name + u".png"));
    std::shared_ptr<ImageBuffer> image;
    try {
        // Labelled B, G, R, A from the start, although the bytes are in that order only after the
        // loop below. Converting in place saves a second image.
        image = decode(file, PixelFormat::kBGRA8);
    } catch (const Platform::ImageFileError& e) {
        throw System::Exception::make(kPlace, e.what());
    }
    // Decoded as R, G, B, A with straight alpha; a bitmap to draw is B, G, R, A premultiplied.
    for (int32_t y = 0; y < image->height(); ++y) {
        // Fetched anew for each row, because the pitch may be larger than four bytes times the
        // width.
        uint8_t* p = image->row(y);
        for (int32_t x = 0; x < image->width(); ++x, p += 4) {
            const uint32_t a = p[3];
            // Red is set aside because the next line overwrites its byte with blue.
            const uint8_t r = p[0];
            // Adding 127 rounds to the nearest value: 201 at alpha 128 is (25728 + 127) / 255 =
            // 101, where plain division gives 100. Alpha 255 leaves a colour unchanged and alpha 0
            // makes it 0.
            p[0] = uint8_t((p[2] * a + 127) / 255);
            p[1] = uint8_t((p[1] * a + 127) / 255);
            p[2] = uint8_t((r * a + 127) / 255);
        }
    }
    return image;
}

// The answer is either true or an exception; false is never returned.
bool ImageService::canLoadFile(const std::u16string& path, ImageInfo& info,
    std::shared_ptr<ImageBuffer>* decoded) const
{
    const std::string file = System::WideToUtf8(path);
    std::shared_ptr<ImageBuffer> image;
    try {
        image = decode(file, PixelFormat::kRGBA8);
    } catch (const Platform::ImageFileError& e) {
        throw readError(kProbePlace, file, e.what());
    }
    // Filled in only after decoding has succeeded, so on an exception info and decoded keep their
    // old contents. The size must be read before the move below empties the pointer.
    info.format = PixelFormat::kRGBA8;
    info.width = image->width();
    info.height = image->height();
    if (decoded)
        *decoded = std::move(image);
    return true;
}

void ImageService::saveToFile(const std::u16string& path, const void* pixels, int32_t width, int32_t height,
    int32_t stride, int32_t sourceFormat, Container container, int32_t quality) const
{
    // Looked up before the platform is called, so an unsupported format fails without touching the
    // file.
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
    // The same checks as in saveToFile, and its errors carry saveToFile's place name too.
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
    // For PNG and BMP the format is passed on as it is, which leaves any alpha to the encoder.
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
    // An image in a format outside the layout table, such as the working format, ends in
    // saveToFile's exception. The quality is left at its default of -1.
    saveToFile(path, image.data(), image.width(), image.height(), image.pitch(), image.format(), Container::Png);
}

} // namespace Media
