#include "platform/image/PngFileRead.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/image/PictureCost.h"
#include "platform/image/PixelRows.h"
#include "platform/os/RegularFile.h"

namespace Platform {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// What libpng's callbacks reach: the file, read in large pieces, and the text of the
// error that ended the decode. Plain data only, since libpng leaves its calls by a jump.
struct PngSource {
    static constexpr size_t kPiece = 64 << 10;
    int fd = -1;
    size_t at = 0;
    size_t end = 0;
    char message[200] = {};
    uint8_t piece[kPiece];
};

// The file's next piece into the source: its length, 0 at the end, negative on an error.
ssize_t readPiece(PngSource& source)
{
    ssize_t got = 0;
    do
        got = ::read(source.fd, source.piece, PngSource::kPiece);
    while (got < 0 && errno == EINTR);
    source.at = 0;
    source.end = got > 0 ? size_t(got) : 0;
    return got;
}

void readBytes(png_structp png, png_bytep out, size_t length)
{
    auto& source = *static_cast<PngSource*>(png_get_io_ptr(png));
    while (length > 0) {
        if (source.at == source.end) {
            const ssize_t got = readPiece(source);
            if (got <= 0)
                png_error(png, got == 0 ? "file ends early" : "read error");
        }
        const size_t take = std::min(length, source.end - source.at);
        std::memcpy(out, source.piece + source.at, take);
        source.at += take;
        out += take;
        length -= take;
    }
}

[[noreturn]] void onError(png_structp png, png_const_charp text)
{
    auto& source = *static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source.message, sizeof source.message, "%s", text ? text : "");
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colorType = 0;
    int interlace = 0;
    bool transparentColor = false;
};

// The functions that call libpng return false after an error; they hold nothing that
// needs destroying, so the jump back into them skips nothing.
bool readHeader(png_structp png, png_infop info, Header& header)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_get_IHDR(png, info, &header.width, &header.height, &header.depth, &header.colorType, &header.interlace,
        nullptr, nullptr);
    header.transparentColor = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    return true;
}

// Rows of RGB pictures pass through the row buffer and are widened into the target; RGBA
// rows are decoded into the target directly.
bool readRows(png_structp png, uint8_t* rows, size_t pitch, const Header& header, uint8_t* rgbRow)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (png_uint_32 y = 0; y < header.height; ++y) {
        uint8_t* row = rows + pitch * y;
        if (rgbRow) {
            png_read_row(png, rgbRow, nullptr);
            PixelRows::widen(row, rgbRow, int32_t(header.width), 0xff);
        } else {
            png_read_row(png, row, nullptr);
        }
    }
    // The chunks after the picture are read as any reader does, their checksums included.
    png_read_end(png, nullptr);
    return true;
}

class PngReadStruct {
public:
    explicit PngReadStruct(PngSource& source)
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, onError, onWarning);
        if (png)
            info = png_create_info_struct(png);
        if (!png || !info) {
            destroy();
            throw ImageFileError("image decoder cannot be made (out of memory)");
        }
        png_set_read_fn(png, &source, readBytes);
        // Sizes are checked against our own limit, with our own message.
        png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
        // Some files in the wild state too small a window; the largest is always safe.
        png_set_option(png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
        // The chunks' own checksums already cover the compressed bytes; the stream's second
        // checksum over the decoded bytes costs a fifth of the decode and finds nothing more.
        png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    }
    ~PngReadStruct() { destroy(); }
    PngReadStruct(const PngReadStruct&) = delete;
    PngReadStruct& operator=(const PngReadStruct&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;

private:
    void destroy()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        png = nullptr;
        info = nullptr;
    }
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    const int fd;
};

} // namespace

bool readPlainPng(const std::string& path, const ImageRowTarget& target)
{
    FileDescriptor file(openRegularFile(path));
    if (file.fd < 0)
        throw ImageFileError("image file cannot be read: " + path + " (" + describeOpenError(errno) + ")");
    auto source = std::make_unique<PngSource>();
    source->fd = file.fd;
    // The first piece is looked at here and read again by libpng from the start.
    if (readPiece(*source) < ssize_t(sizeof kSignature)
        || std::memcmp(source->piece, kSignature, sizeof kSignature) != 0)
        return false;
    PngReadStruct decoder(*source);
    Header header;
    if (!readHeader(decoder.png, decoder.info, header))
        throw ImageFileError("image file cannot be read: " + path + " (" + source->message + ")");
    const bool rgb = header.colorType == PNG_COLOR_TYPE_RGB && !header.transparentColor;
    if (header.depth != 8 || header.interlace != PNG_INTERLACE_NONE || !(rgb || header.colorType == PNG_COLOR_TYPE_RGBA))
        return false;
    if (header.width > png_uint_32(kImageMaxSide) || header.height > png_uint_32(kImageMaxSide))
        throw ImageFileError("image size too large: " + std::to_string(header.width) + " x "
            + std::to_string(header.height) + " (" + path + ")");
    PictureCost::check(path, int(header.width), int(header.height));
    size_t pitch = 0;
    uint8_t* rows = target(int(header.width), int(header.height), pitch);
    if (!rows || pitch < size_t(header.width) * 4)
        throw ImageFileError("invalid image pitch.");
    std::vector<uint8_t> rgbRow(rgb ? size_t(header.width) * 3 : 0);
    if (!readRows(decoder.png, rows, pitch, header, rgb ? rgbRow.data() : nullptr))
        throw ImageFileError("image file is corrupt: " + path + " (" + source->message + ")");
    return true;
}

} // namespace Platform
