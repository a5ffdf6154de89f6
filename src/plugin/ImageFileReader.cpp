#include "plugin/ImageFileReader.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

#include "media/LittleEndian.h"
#include "media/PixelFormat.h"
#include "plugin/ReadBuffers.h"
#include "system/FileName.h"

namespace Plugin {

namespace {

using Media::LittleEndian::read16;
using Media::LittleEndian::read32;

bool validSide(int64_t side) { return side >= 1 && side <= Media::PixelFormat::kMaxSide; }

// A still image: one frame, rate 1, scale 1; its pixels are read again at every request.
class StillImageFile : public InputFile {
public:
    explicit StillImageFile(std::shared_ptr<ByteSource> source) : source(std::move(source)) {}

protected:
    void setPicture(int32_t format, int32_t width, int32_t height)
    {
        info.flags = kFlagVideo;
        info.frameCount = 1;
        info.rate = 1;
        info.scale = 1;
        info.videoTracks = 1;
        info.format = format;
        info.width = width;
        info.height = height;
        info.readerName = u"Uncompressed Image File Reader";
    }
    // The pixel bytes into the video read buffer (held by the caller), from the file as it
    // is now.
    const uint8_t* readPixels(Cache::VideoStagingBuffer& buffer, uint64_t offset, size_t bytes)
    {
        buffer.bytes.allocMemory(bytes);
        buffer.bytes.setSize(bytes);
        source->reopen()->read(offset, buffer.bytes.data(), bytes);
        return buffer.bytes.data();
    }
    const std::shared_ptr<ByteSource> source;
};

class InputBmpImageFile final : public StillImageFile {
public:
    using StillImageFile::StillImageFile;

    bool open()
    {
        uint8_t h[54];
        if (source->size() < sizeof h)
            return false;
        source->read(0, h, sizeof h);
        const int32_t biWidth = int32_t(read32(h + 18));
        const int32_t biHeight = int32_t(read32(h + 22));
        const uint16_t bits = read16(h + 28);
        if (read16(h) != ('B' | 'M' << 8) || read32(h + 14) != 40 || read32(h + 30) != 0 || (bits != 24 && bits != 32))
            return false;
        // Sizes are checked before anything is allocated; a negative height is stored top-down.
        if (!validSide(biWidth) || !validSide(std::abs(int64_t(biHeight))))
            return false;
        topDown = biHeight < 0;
        offset = read32(h + 10);
        const uint64_t rowBytes = (uint64_t(biWidth) * (bits / 8) + 3) & ~uint64_t(3);
        dataBytes = rowBytes * uint64_t(std::abs(int64_t(biHeight)));
        if (offset > source->size() || dataBytes > source->size() - offset)
            return false; // cut short
        setPicture(bits == 32 ? Media::PixelFormat::kBGRA8 : Media::PixelFormat::kBGRX8, biWidth,
            int32_t(std::abs(int64_t(biHeight))));
        return true;
    }

    std::shared_ptr<Media::ImageBuffer> readVideo(int32_t) override
    {
        Cache::VideoStagingBuffer& buffer = ReadBuffers::video();
        std::lock_guard lock(buffer.mutex);
        Media::ImageBuffer::getBitmapInfoHeader(buffer.header, info.format, info.width, info.height);
        const uint8_t* pixels = readPixels(buffer, offset, size_t(dataBytes));
        auto image = Media::ImageBuffer::makeShared(info.format, info.width, info.height);
        image->convertFrom(buffer.header, pixels, size_t(dataBytes), topDown);
        return image;
    }

private:
    uint64_t offset = 0;
    uint64_t dataBytes = 0;
    bool topDown = false;
};

class InputTgaImageFile final : public StillImageFile {
public:
    using StillImageFile::StillImageFile;

    bool open()
    {
        uint8_t h[18];
        if (source->size() < sizeof h)
            return false;
        source->read(0, h, sizeof h);
        const uint8_t mapType = h[1];
        const uint8_t type = h[2];
        const uint16_t mapLength = read16(h + 5);
        const uint8_t mapBits = h[7];
        const uint16_t width = read16(h + 12);
        const uint16_t height = read16(h + 14);
        bits = h[16];
        const uint8_t descriptor = h[17];
        // Uncompressed true colour only, pixels left to right.
        if (type != 2 || (bits != 24 && bits != 32) || (descriptor & 0x10) || mapType > 1)
            return false;
        if (!validSide(width) || !validSide(height))
            return false;
        // The pixels follow the ID field and the colour map, which is skipped.
        offset = 18 + uint64_t(h[0]) + (mapType == 1 ? uint64_t(mapLength) * ((mapBits + 7) / 8) : 0);
        rowBytes = uint64_t(width) * (bits / 8);
        dataBytes = rowBytes * height;
        topDown = (descriptor & 0x20) != 0;
        if (offset > source->size() || dataBytes > source->size() - offset)
            return false; // cut short
        setPicture(bits == 32 ? Media::PixelFormat::kBGRA8 : Media::PixelFormat::kBGRX8, width, height);
        return true;
    }

    std::shared_ptr<Media::ImageBuffer> readVideo(int32_t) override
    {
        Cache::VideoStagingBuffer& buffer = ReadBuffers::video();
        std::lock_guard lock(buffer.mutex);
        const uint8_t* pixels = readPixels(buffer, offset, size_t(dataBytes));
        auto image = Media::ImageBuffer::makeShared(info.format, info.width, info.height);
        for (int32_t y = 0; y < info.height; ++y) {
            const uint8_t* from = pixels + rowBytes * uint64_t(topDown ? y : info.height - 1 - y);
            uint8_t* to = image->row(y);
            if (bits == 32)
                std::memcpy(to, from, size_t(rowBytes));
            else
                Media::ImageBuffer::widenRow(to, from, info.width);
        }
        return image;
    }

private:
    uint64_t offset = 0;
    uint64_t rowBytes = 0;
    uint64_t dataBytes = 0;
    uint8_t bits = 0;
    bool topDown = false;
};

template <class File>
std::shared_ptr<InputFile> openImage(const std::shared_ptr<ByteSource>& source)
{
    try {
        auto file = std::make_shared<File>(source);
        return file->open() ? file : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

ImageFileReader::ImageFileReader()
    : InputPlugin(u"Uncompressed Image File Reader",
          System::FileName::makeFilterString(u"BmpFile (*.bmp)\0*.bmp\0TgaFile (*.tga)\0*.tga\0"),
          kKindVideo | kKindImage)
{
}

std::shared_ptr<InputFile> ImageFileReader::openFile(const std::u16string& path, int32_t)
{
    const std::u16string extension = System::FileName::getExtension(path);
    if (extension != u"bmp" && extension != u"tga")
        return nullptr;
    std::shared_ptr<ByteSource> source;
    try {
        source = ByteSource::openFile(System::FileName::expand(path));
    } catch (const std::exception&) {
        return nullptr;
    }
    return extension == u"bmp" ? openBmp(source) : openTga(source);
}

std::shared_ptr<InputFile> ImageFileReader::openBmp(const std::shared_ptr<ByteSource>& source)
{
    return openImage<InputBmpImageFile>(source);
}

std::shared_ptr<InputFile> ImageFileReader::openTga(const std::shared_ptr<ByteSource>& source)
{
    return openImage<InputTgaImageFile>(source);
}

} // namespace Plugin
