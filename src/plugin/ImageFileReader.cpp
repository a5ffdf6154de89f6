#include "plugin/ImageFileReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "media/LittleEndian.h"
#include "media/PixelFormat.h"
#include "platform/image/PictureCost.h"
#include "plugin/ReadBuffers.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Text.h"

namespace Plugin {

namespace {

using Media::LittleEndian::read16;
using Media::LittleEndian::read32;

bool validSide(int64_t side) { return side >= 1 && side <= Media::PixelFormat::kMaxSide; }

// A picture larger than any file may give (the image readers' bound) is refused as well.
bool withinPixelBudget(int64_t width, int64_t height)
{
    return width * height <= Platform::PictureCost::kMaxPixels;
}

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
        // Too many pixels: the image library's reader is asked next and says why it refuses.
        if (!validSide(biWidth) || !validSide(std::abs(int64_t(biHeight)))
            || !withinPixelBudget(biWidth, std::abs(int64_t(biHeight))))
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

// TGA: true colour (24 or 32 bits), grey (8 bits) or colour-mapped (8-bit indexes into a
// map of 24- or 32-bit entries), each stored plain or run-length coded.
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
        const uint16_t mapFirst = read16(h + 3);
        const uint16_t mapLength = read16(h + 5);
        const uint8_t mapBits = h[7];
        const uint16_t width = read16(h + 12);
        const uint16_t height = read16(h + 14);
        bits = h[16];
        const uint8_t descriptor = h[17];
        kind = type & 7;
        runLength = (type & 8) != 0;
        const bool known = (type & ~uint8_t(8)) >= 1 && (type & ~uint8_t(8)) <= 3;
        // Pixels left to right only.
        if (!known || (descriptor & 0x10) || mapType > 1)
            return false;
        if ((kind == kTrueColour && bits != 24 && bits != 32) || (kind != kTrueColour && bits != 8))
            return false;
        if (kind == kMapped && (mapType != 1 || mapLength == 0 || (mapBits != 24 && mapBits != 32)))
            return false;
        if (!validSide(width) || !validSide(height))
            return false;
        if (!withinPixelBudget(width, height)) {
            // No other reader takes TGA files: the reason goes to the log, once per file.
            (void)System::Exception::makeOnce(name, kOpenPlace, "image too large.",
                (std::to_string(width) + " x " + std::to_string(height) + " [" + name + "]").c_str());
            return false;
        }
        // The pixels follow the ID field and the colour map.
        const uint64_t mapAt = 18 + uint64_t(h[0]);
        const uint64_t mapBytes = mapType == 1 ? uint64_t(mapLength) * ((mapBits + 7) / 8) : 0;
        offset = mapAt + mapBytes;
        if (offset > source->size())
            return false;
        if (kind == kMapped) {
            std::vector<uint8_t> entries(static_cast<size_t>(mapBytes));
            source->read(mapAt, entries.data(), entries.size());
            // Indexes count from the map's first entry; those outside it are black.
            palette.assign(256, 0);
            for (uint32_t i = 0; i < mapLength && mapFirst + i < 256; ++i) {
                const uint8_t* e = entries.data() + size_t(i) * (mapBits / 8);
                palette[mapFirst + i] =
                    uint32_t(e[0]) | uint32_t(e[1]) << 8 | uint32_t(e[2]) << 16 | uint32_t(mapBits == 32 ? e[3] : 0) << 24;
            }
        }
        rowBytes = uint64_t(width) * (bits / 8);
        dataBytes = rowBytes * height;
        topDown = (descriptor & 0x20) != 0;
        if (runLength) {
            // A run-length packet holds at least one pixel in at most 1 + its size bytes.
            dataBytes = std::min(source->size() - offset, uint64_t(width) * height * (bits / 8 + 1));
            if (dataBytes == 0)
                return false;
            // A packet of 1 + size bytes gives at most 128 pixels: a picture its bytes
            // cannot fill is refused before its memory is taken.
            if (uint64_t(width) * height > (dataBytes / (bits / 8 + 1) + 1) * 128)
                return false;
        } else if (dataBytes > source->size() - offset) {
            return false; // cut short
        }
        const bool alpha = (kind == kTrueColour && bits == 32) || (kind == kMapped && mapBits == 32);
        setPicture(alpha ? Media::PixelFormat::kBGRA8 : Media::PixelFormat::kBGRX8, width, height);
        return true;
    }

    std::shared_ptr<Media::ImageBuffer> readVideo(int32_t) override
    {
        Cache::VideoStagingBuffer& buffer = ReadBuffers::video();
        std::lock_guard lock(buffer.mutex);
        const uint8_t* pixels = readPixels(buffer, offset, size_t(dataBytes));
        auto image = Media::ImageBuffer::makeShared(info.format, info.width, info.height);
        auto imageRow = [&](int32_t stored) { return image->row(topDown ? stored : info.height - 1 - stored); };
        if (kind == kTrueColour && !runLength) {
            for (int32_t y = 0; y < info.height; ++y) {
                const uint8_t* from = pixels + rowBytes * uint64_t(y);
                if (bits == 32)
                    std::memcpy(imageRow(y), from, size_t(rowBytes));
                else
                    Media::ImageBuffer::widenRow(imageRow(y), from, info.width);
            }
            return image;
        }
        // Pixel by pixel in stored order; runs may cross rows but never the picture's end,
        // and every byte is taken from within the bytes read.
        const size_t size = bits / 8;
        uint8_t* to = imageRow(0);
        int32_t x = 0, y = 0;
        auto put = [&](const uint8_t* p) {
            uint8_t* out = to + size_t(x) * 4;
            if (kind == kTrueColour) {
                out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = size == 4 ? p[3] : 0;
            } else if (kind == kGrey) {
                out[0] = out[1] = out[2] = p[0], out[3] = 0;
            } else {
                const uint32_t c = palette[p[0]];
                out[0] = uint8_t(c), out[1] = uint8_t(c >> 8), out[2] = uint8_t(c >> 16), out[3] = uint8_t(c >> 24);
            }
            if (++x == info.width && ++y < info.height) {
                x = 0;
                to = imageRow(y);
            }
        };
        const uint64_t total = uint64_t(info.width) * uint64_t(info.height);
        uint64_t done = 0, at = 0;
        auto cutShort = [&] {
            return System::Exception::makeFormat(kTgaPlace, "TGA pixel data cut short.", "%llu of %llu pixels [%s]",
                static_cast<unsigned long long>(done), static_cast<unsigned long long>(total), name.c_str());
        };
        while (done < total) {
            uint64_t count = 1;
            bool repeat = false;
            if (runLength) {
                if (at >= dataBytes)
                    throw cutShort();
                const uint8_t header = pixels[at++];
                count = std::min<uint64_t>((header & 0x7F) + 1, total - done);
                repeat = (header & 0x80) != 0;
            }
            for (uint64_t k = 0; k < count; ++k, ++done) {
                if (at + size > dataBytes)
                    throw cutShort();
                put(pixels + at);
                if (!repeat || k + 1 == count)
                    at += size;
            }
        }
        return image;
    }

private:
    static constexpr uint8_t kMapped = 1, kTrueColour = 2, kGrey = 3;
    static constexpr const char* kTgaPlace = "Plugin::ImageFileReader::InputTgaImageFile::readVideo";
    static constexpr const char* kOpenPlace = "Plugin::ImageFileReader::InputTgaImageFile::open";
    uint64_t offset = 0;
    uint64_t rowBytes = 0;
    uint64_t dataBytes = 0; // stored pixel bytes; for run-length coding, at most those the picture can use
    uint8_t bits = 0;
    uint8_t kind = kTrueColour;
    bool runLength = false;
    bool topDown = false;
    std::vector<uint32_t> palette; // B, G, R, A from the low byte up

public:
    std::string name; // the file, for what a failed read says
};

template <class File>
std::shared_ptr<InputFile> openImage(const std::shared_ptr<ByteSource>& source, const std::string& name = {})
{
    try {
        auto file = std::make_shared<File>(source);
        if constexpr (requires { file->name; })
            file->name = name;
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
    // Refused quietly, as an unreadable variant is: the open as a whole reports the file once.
    const std::u16string expanded = System::FileName::expand(path);
    if (!System::File::canRead(expanded))
        return nullptr;
    std::shared_ptr<ByteSource> source;
    try {
        source = ByteSource::openFile(expanded);
    } catch (const std::exception&) {
        return nullptr;
    }
    return extension == u"bmp" ? openBmp(source) : openNamedTga(source, path);
}

std::shared_ptr<InputFile> ImageFileReader::openBmp(const std::shared_ptr<ByteSource>& source)
{
    return openImage<InputBmpImageFile>(source);
}

std::shared_ptr<InputFile> ImageFileReader::openTga(const std::shared_ptr<ByteSource>& source)
{
    return openNamedTga(source, u"");
}

std::shared_ptr<InputFile> ImageFileReader::openNamedTga(const std::shared_ptr<ByteSource>& source,
    const std::u16string& name)
{
    return openImage<InputTgaImageFile>(source, name.empty() ? "(memory)" : System::WideToUtf8(name));
}

} // namespace Plugin
