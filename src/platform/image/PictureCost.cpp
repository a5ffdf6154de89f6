#include "platform/image/PictureCost.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/image/ImageFileTypes.h"
#include "platform/os/RegularFile.h"

namespace Platform {

namespace {

// The file read forwards in large pieces; skips past the piece seek.
class FileBytes {
public:
    explicit FileBytes(const std::string& path) : fd(openRegularFile(path))
    {
        struct stat st;
        if (fd >= 0 && ::fstat(fd, &st) == 0)
            length = int64_t(st.st_size);
    }
    ~FileBytes()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    bool isOpen() const { return fd >= 0; }
    int64_t size() const { return length; }
    int64_t position() const { return pieceStart + int64_t(at); }

    // The next byte, or -1 at the end.
    int next()
    {
        if (at == end && !fill())
            return -1;
        return piece[at++];
    }
    // Big-endian or little-endian numbers of n bytes; -1 when the file ends first.
    int64_t big(int n) { return number(n, true); }
    int64_t little(int n) { return number(n, false); }
    // false when the file ends before n more bytes (or n is negative: a length that does
    // not fit its segment, which the decoder refuses).
    bool skip(int64_t n)
    {
        if (n < 0)
            return false;
        if (n <= int64_t(end - at)) {
            at += size_t(n);
            return true;
        }
        const int64_t target = position() + n;
        if (target > length || ::lseek(fd, target, SEEK_SET) != target)
            return false;
        pieceStart = target;
        at = end = 0;
        return true;
    }

    void rewind()
    {
        if (pieceStart == 0) {
            at = 0;
        } else if (::lseek(fd, 0, SEEK_SET) == 0) {
            pieceStart = 0;
            at = end = 0;
        }
    }

private:
    int64_t number(int n, bool bigEndian)
    {
        int64_t v = 0;
        for (int i = 0; i < n; ++i) {
            const int b = next();
            if (b < 0)
                return -1;
            v = bigEndian ? v << 8 | b : v | int64_t(b) << (8 * i);
        }
        return v;
    }
    bool fill()
    {
        pieceStart += int64_t(end);
        at = end = 0;
        ssize_t got;
        do
            got = ::read(fd, piece.data(), piece.size());
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            return false;
        end = size_t(got);
        return true;
    }

    const int fd;
    int64_t length = 0;
    std::vector<uint8_t> piece = std::vector<uint8_t>(size_t(64) << 10);
    int64_t pieceStart = 0;
    size_t at = 0, end = 0;
};

std::string sizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

[[noreturn]] void beyondHoldings(int width, int height, int64_t dataBytes, const std::string& path)
{
    throw ImageFileError("image size beyond what the file holds: " + sizeText(width, height) + " from "
        + std::to_string(dataBytes) + " bytes of picture data (" + path + ")");
}

// ---- PNG: the compressed rows are the IDAT chunks. Deflate codes at most 258 bytes in
// two bits (1032 to 1), so the rows need at least their raw size / 1032 bytes.
constexpr int64_t kDeflateRatio = 1032;

void checkPng(FileBytes& file, int width, int height, const std::string& path)
{
    if (int64_t(width) * height <= PictureCost::kFreePixels)
        return;
    file.skip(8);
    int64_t idat = 0;
    int64_t rowBytes = -1;
    for (;;) {
        const int64_t length = file.big(4);
        const int64_t type = file.big(4);
        if (length < 0 || type < 0)
            break;
        if (type == 0x49484452 && length >= 13) { // IHDR
            file.skip(8);
            const int depth = file.next();
            const int colour = file.next();
            static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
            const int channels = colour >= 0 && colour < 7 ? kChannels[colour] : 0;
            if (depth > 0 && channels > 0)
                rowBytes = 1 + (int64_t(width) * depth * channels + 7) / 8;
            if (!file.skip(length - 10 + 4))
                break;
            continue;
        }
        if (type == 0x49444154) // IDAT
            idat += length;
        if (type == 0x49454E44 || !file.skip(length + 4)) // IEND
            break;
    }
    if (rowBytes < 0)
        return; // the decoder will say what is wrong
    if (idat * kDeflateRatio < rowBytes * height)
        beyondHoldings(width, height, idat, path);
}

// ---- JPEG: walks the segments from the start to the end of the picture. Every block of
// every component is coded in at least one scan by a Huffman code of at least one bit, so
// Huffman-coded data holds at least a bit a block; a decoder that runs out of data fills
// the rest of the picture with nothing at the full cost. Arithmetic coding can be far
// denser and keeps to the general rule.
constexpr int kMaxComponents = 10; // the most a decoder takes

struct JpegComponent {
    int id = 0;
    int64_t blocks = 0;
};

struct JpegWalk {
    std::vector<JpegComponent> components;
    int frameWidth = 0, frameHeight = 0;
    bool arithmetic = false;
    int64_t scans = 0;
    int64_t scanBlocks = 0; // block visits of all scans
    int64_t dataBytes = 0;  // the coded scans' bytes
};

void readFrame(FileBytes& file, int marker, int64_t body, JpegWalk& walk)
{
    walk.arithmetic = marker >= 0xC9;
    file.next(); // precision
    const int64_t height = file.big(2), width = file.big(2);
    const int count = file.next();
    if (height <= 0 || width <= 0 || count < 0)
        return; // the decoder refuses it (or reads the height later, which it does not support)
    walk.frameHeight = int(height);
    walk.frameWidth = int(width);
    struct Sampling {
        int id, h, v;
    };
    std::vector<Sampling> sampling;
    int hMax = 1, vMax = 1;
    for (int i = 0; i < count && i < kMaxComponents; ++i) {
        const int id = file.next();
        const int factors = file.next();
        file.next();
        const int h = (factors >> 4) & 15, v = factors & 15;
        if (h < 1 || v < 1 || h > 4 || v > 4)
            continue; // the decoder refuses it
        sampling.push_back({id, h, v});
        hMax = std::max(hMax, h);
        vMax = std::max(vMax, v);
    }
    for (const Sampling& s : sampling) {
        const int64_t w = (int64_t(walk.frameWidth) * s.h + hMax - 1) / hMax;
        const int64_t h = (int64_t(walk.frameHeight) * s.v + vMax - 1) / vMax;
        walk.components.push_back({s.id, ((w + 7) / 8) * ((h + 7) / 8)});
    }
    file.skip(body - 6 - 3 * int64_t(std::min(count, kMaxComponents)));
}

// The scan's header, then its coded bytes up to the marker that ends them (restart markers
// and stuffed bytes belong to the data); returns that marker, or -1 at the end of the file.
int readScan(FileBytes& file, int64_t body, JpegWalk& walk)
{
    const int count = file.next();
    for (int i = 0; i < count && i < 4; ++i) {
        const int id = file.next();
        file.next();
        for (const JpegComponent& c : walk.components)
            if (c.id == id)
                walk.scanBlocks += c.blocks;
    }
    file.skip(body - 1 - 2 * int64_t(std::min(count, 4)));
    ++walk.scans;
    for (;;) {
        int b = file.next();
        if (b < 0)
            return -1;
        if (b != 0xFF) {
            ++walk.dataBytes;
            continue;
        }
        do
            b = file.next();
        while (b == 0xFF);
        if (b < 0)
            return -1;
        if (b == 0x00)
            ++walk.dataBytes;
        else if (b < 0xD0 || b > 0xD7)
            return b;
    }
}

JpegWalk walkJpeg(FileBytes& file)
{
    JpegWalk walk;
    file.skip(2);
    int pending = -1;
    bool frame = false;
    for (;;) {
        int marker = pending;
        pending = -1;
        if (marker < 0) {
            int b = file.next();
            // Bytes between segments are skipped, as the decoder skips them.
            while (b >= 0 && b != 0xFF)
                b = file.next();
            while (b == 0xFF)
                b = file.next();
            if (b < 0)
                break;
            marker = b;
        }
        if (marker == 0xD9) // the end of the picture
            break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;
        const int64_t length = file.big(2);
        if (length < 2)
            break;
        const int64_t body = length - 2;
        const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame && !frame) {
            frame = true;
            readFrame(file, marker, body, walk);
        } else if (marker == 0xDA) {
            pending = readScan(file, body, walk);
            if (pending < 0)
                break;
        } else if (!file.skip(body)) {
            break;
        }
    }
    return walk;
}

void checkJpeg(FileBytes& file, int width, int height, const std::string& path)
{
    const JpegWalk walk = walkJpeg(file);
    if (walk.scans > PictureCost::kMaxJpegScans)
        throw ImageFileError("image file has too many scans: " + std::to_string(walk.scans) + " (at most "
            + std::to_string(PictureCost::kMaxJpegScans) + ", " + path + ")");
    if (walk.scanBlocks > PictureCost::kMaxScanBlocks)
        throw ImageFileError("image file takes too long to decode: " + std::to_string(walk.scans) + " scans over "
            + sizeText(width, height) + " visit " + std::to_string(walk.scanBlocks) + " blocks (at most "
            + std::to_string(PictureCost::kMaxScanBlocks) + ", " + path + ")");
    if (int64_t(width) * height <= PictureCost::kFreePixels)
        return;
    int64_t blocks = 0;
    for (const JpegComponent& c : walk.components)
        blocks += c.blocks;
    if (walk.arithmetic)
        checkClaimedImageSize(width, height, file.size(), path);
    else if (walk.dataBytes * 8 < blocks)
        beyondHoldings(width, height, walk.dataBytes, path);
}

// ---- BMP: plain rows must all be in the file; a run-length pair of two bytes paints at
// most 255 pixels.
constexpr int64_t kRunPixelsPerByte = 128;

void checkBmp(FileBytes& file, int width, int height, const std::string& path)
{
    file.skip(10);
    const int64_t offset = file.little(4);
    const int64_t headerSize = file.little(4);
    int64_t bits = 0, compression = 0;
    if (headerSize == 12) {
        file.skip(6);
        bits = file.little(2);
    } else if (headerSize >= 40) {
        file.skip(10);
        bits = file.little(2);
        compression = file.little(4);
    } else {
        return;
    }
    if (offset < 0 || bits <= 0)
        return;
    const int64_t data = std::max<int64_t>(0, file.size() - offset);
    const int64_t pixels = int64_t(width) * height;
    switch (compression) {
    case 0:  // plain
    case 3:  // bit fields
    case 6: { // bit fields with alpha
        const int64_t rowBytes = (int64_t(width) * bits + 31) / 32 * 4;
        if (pixels > PictureCost::kFreePixels && data < rowBytes * (height - 1) + (int64_t(width) * bits + 7) / 8)
            beyondHoldings(width, height, data, path);
        return;
    }
    case 1:  // eight-bit runs
    case 2:  // four-bit runs
        if (pixels > PictureCost::kFreePixels && data * kRunPixelsPerByte < pixels)
            beyondHoldings(width, height, data, path);
        return;
    default:
        checkClaimedImageSize(width, height, file.size(), path);
    }
}

} // namespace

void PictureCost::check(const std::string& path, int width, int height)
{
    const int64_t pixels = int64_t(width) * height;
    if (pixels > kMaxPixels)
        throw ImageFileError("image too large: " + sizeText(width, height) + " is " + std::to_string(pixels)
            + " pixels (at most " + std::to_string(kMaxPixels) + ", " + path + ")");
    FileBytes file(path);
    if (!file.isOpen())
        return; // the decoder says why it cannot read the file
    uint8_t head[8] = {};
    for (int i = 0; i < 8; ++i) {
        const int b = file.next();
        if (b < 0)
            break;
        head[i] = uint8_t(b);
    }
    file.rewind();
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::memcmp(head, kPng, 8) == 0)
        checkPng(file, width, height, path);
    else if (head[0] == 0xFF && head[1] == 0xD8)
        checkJpeg(file, width, height, path);
    else if (head[0] == 'B' && head[1] == 'M')
        checkBmp(file, width, height, path);
    else
        checkClaimedImageSize(width, height, file.size(), path);
}

} // namespace Platform
