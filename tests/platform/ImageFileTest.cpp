#include <gtest/gtest.h>

#include <QImage>
#include <QImageWriter>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "platform/PictureRecipes.h"
#include "platform/image/ImageFile.h"

namespace {

using Platform::ImageFile;

class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("tarvok2-image-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string file(const std::string& name) const { return (folder / name).string(); }
    void writeBytes(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    std::filesystem::path folder;
};

// A 2 x 2 picture with four distinct colours, one of them half transparent.
std::vector<uint8_t> sample()
{
    return {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
}

TEST_F(ImageFileTest, FormatsLoadAsStraightRgba)
{
    struct Case {
        const char* name;
        const char* format;
        bool alpha;
        int tolerance;
    } cases[] = {
        {"a.png", "png", true, 0},
        {"a.bmp", "bmp", false, 0},
        {"a.webp", "webp", true, 0},
        {"a.tif", "tiff", true, 0},
    };
    auto pixels = sample();
    QImage source(pixels.data(), 2, 2, 8, QImage::Format_RGBA8888);
    for (const Case& c : cases) {
        QImageWriter writer(QString::fromStdString(file(c.name)), c.format);
        if (std::string(c.format) == "webp")
            writer.setQuality(100);
        ASSERT_TRUE(writer.write(source)) << c.name;
        auto image = ImageFile::read(file(c.name));
        ASSERT_EQ(image.width, 2);
        ASSERT_EQ(image.rgba.size(), 16u);
        for (int i = 0; i < 16; ++i) {
            if (i % 4 == 3 && !c.alpha)
                continue;
            if (!c.alpha && i >= 12)
                continue;   // the half-transparent pixel has no straight colour without alpha
            EXPECT_NEAR(image.rgba[i], pixels[i], c.tolerance) << c.name << " byte " << i;
        }
    }
}

TEST_F(ImageFileTest, JpegLoadsOpaque)
{
    QImage flat(16, 16, QImage::Format_RGB32);
    flat.fill(QColor(200, 40, 40));
    ASSERT_TRUE(flat.save(QString::fromStdString(file("flat.jpg")), "jpeg", 95));
    auto image = ImageFile::read(file("flat.jpg"));
    ASSERT_EQ(image.width, 16);
    EXPECT_NEAR(image.rgba[0], 200, 6);
    EXPECT_NEAR(image.rgba[1], 40, 6);
    EXPECT_EQ(image.rgba[3], 255);
}

TEST_F(ImageFileTest, PicturesLandInTheCallersRowsInRgbaOrderAndNoFurther)
{
    // Every pixel differs; rows of the caller's memory are longer than the picture's.
    constexpr int kWidth = 5, kHeight = 3;
    QImage opaque(kWidth, kHeight, QImage::Format_RGB888);
    QImage clear(kWidth, kHeight, QImage::Format_RGBA8888);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            opaque.setPixelColor(x, y, QColor(x * 50, y * 80, 7 + x + y * 9));
            clear.setPixelColor(x, y, QColor(x * 50, y * 80, 7 + x + y * 9, 10 + x * 40 + y));
        }
    for (const auto& [name, source] : {std::pair{"opaque.png", opaque}, std::pair{"clear.png", clear}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(source.save(QString::fromStdString(file(name)), "png"));
        constexpr size_t kPitch = kWidth * 4 + 12;
        std::vector<uint8_t> memory(kPitch * kHeight + 16, 0xEE);
        ImageFile::read(file(name), [&](int width, int height, size_t& pitch) {
            EXPECT_EQ(width, kWidth);
            EXPECT_EQ(height, kHeight);
            pitch = kPitch;
            return memory.data();
        });
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = memory.data() + y * kPitch + x * 4;
                const QColor c = source.pixelColor(x, y);
                ASSERT_EQ(p[0], c.red()) << x << "," << y;
                ASSERT_EQ(p[1], c.green()) << x << "," << y;
                ASSERT_EQ(p[2], c.blue()) << x << "," << y;
                ASSERT_EQ(p[3], c.alpha()) << x << "," << y;
            }
            for (size_t b = kWidth * 4; b < kPitch; ++b)
                ASSERT_EQ(memory[y * kPitch + b], 0xEE) << "row " << y << " wrote past its pixels";
        }
    }
}

// The PNG chunk checksum, for a chunk put into a file Qt wrote.
uint32_t chunkCrc(const std::string& bytes)
{
    uint32_t crc = 0xffffffffu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string bigEndian32(uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// Every kind of PNG decodes to the pixels Qt's own reader gives: the plain 8-bit RGB and
// RGBA ones (read by libpng into the rows, widths around the vector steps) as well as the
// others. A gamma chunk changes no pixel.
TEST_F(ImageFileTest, PngPixelsAreThoseOfQtsReader)
{
    struct Case {
        const char* name;
        QImage::Format format;
        int width;
        bool gamma;
    } cases[] = {
        {"rgb.png", QImage::Format_RGB888, 37, false},
        {"rgb-narrow.png", QImage::Format_RGB888, 5, false},
        {"rgba.png", QImage::Format_RGBA8888, 37, false},
        {"rgb-gamma.png", QImage::Format_RGB888, 9, true},
        {"grey.png", QImage::Format_Grayscale8, 11, false},
        {"indexed.png", QImage::Format_Indexed8, 7, false},
    };
    uint32_t seed = 12345;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage source(c.width, 3, QImage::Format_RGBA8888);
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x) {
                seed = seed * 1103515245u + 12345u;
                source.setPixel(x, y, seed | (c.format == QImage::Format_RGBA8888 ? 0u : 0xff000000u));
            }
        const QImage written = source.convertToFormat(c.format);
        ASSERT_TRUE(written.save(QString::fromStdString(file(c.name)), "png"));
        if (c.gamma) {
            std::ifstream in(file(c.name), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), {});
            const std::string chunk = "gAMA" + bigEndian32(45455); // gamma 1 / 2.2
            bytes.insert(8 + 25, bigEndian32(4) + chunk + bigEndian32(chunkCrc(chunk)));
            writeBytes(c.name, bytes);
        }
        const QImage expected = QImage(QString::fromStdString(file(c.name))).convertToFormat(QImage::Format_RGBA8888);
        ASSERT_EQ(expected.width(), c.width);
        const auto image = ImageFile::read(file(c.name));
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, 3);
        for (int y = 0; y < 3; ++y)
            ASSERT_EQ(std::memcmp(image.rgba.data() + size_t(y) * c.width * 4, expected.constScanLine(y), size_t(c.width) * 4), 0)
                << "row " << y;
    }
}

TEST_F(ImageFileTest, SixteenBitPngBecomesEightBit)
{
    QImage deep(3, 1, QImage::Format_RGBA64);
    deep.setPixelColor(0, 0, QColor::fromRgba64(65535, 32896, 0, 65535));
    deep.setPixelColor(1, 0, QColor::fromRgba64(0, 0, 65535, 65535));
    deep.setPixelColor(2, 0, QColor::fromRgba64(257 * 10, 0, 0, 65535));
    ASSERT_TRUE(deep.save(QString::fromStdString(file("deep.png")), "png"));
    auto image = ImageFile::read(file("deep.png"));
    EXPECT_EQ(image.rgba[0], 255);
    EXPECT_EQ(image.rgba[1], 128);
    EXPECT_EQ(image.rgba[6], 255);
    EXPECT_EQ(image.rgba[8], 10);
}

TEST_F(ImageFileTest, MultiFrameGifGivesItsFirstFrame)
{
    // 1 x 1, two colours (red, blue), frame 1 red, frame 2 blue.
    const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF,
        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0,
        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0, 0x3B};
    writeBytes("two.gif", std::string(reinterpret_cast<const char*>(gif), sizeof(gif)));
    auto image = ImageFile::read(file("two.gif"));
    ASSERT_EQ(image.width, 1);
    EXPECT_EQ(image.rgba[0], 255);
    EXPECT_EQ(image.rgba[2], 0);
}

TEST_F(ImageFileTest, OversizedAndCorruptFilesAreRefusedClearly)
{
    // A BMP header claiming 20000 x 1 pixels and nothing after it.
    std::string bmp = "BM";
    auto le32 = [](uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    bmp += le32(54 + 60000) + le32(0) + le32(54) + le32(40) + le32(20000) + le32(1);
    bmp += std::string{1, 0, 24, 0} + le32(0) + le32(60000) + le32(2835) + le32(2835) + le32(0) + le32(0);
    writeBytes("wide.bmp", bmp);
    try {
        ImageFile::read(file("wide.bmp"));
        FAIL() << "oversized image read";
    } catch (const Platform::ImageFileError& e) {
        EXPECT_NE(std::string(e.what()).find("image size too large: 20000 x 1"), std::string::npos) << e.what();
    }
    int w = 0, h = 0;
    EXPECT_THROW(ImageFile::probe(file("wide.bmp"), w, h), Platform::ImageFileError);
    // The largest side itself is fine.
    std::vector<uint8_t> row(size_t(Platform::kImageMaxSide) * 4 * 2, 255);
    ImageFile::write(file("edge.png"), row.data(), Platform::kImageMaxSide, 2, Platform::kImageMaxSide * 4,
        Platform::PixelLayout::Rgba, Platform::ImageContainer::Png);
    EXPECT_EQ(ImageFile::read(file("edge.png")).width, Platform::kImageMaxSide);

    auto pixels = sample();
    ImageFile::write(file("cut.png"), pixels.data(), 2, 2, 8, Platform::PixelLayout::Rgba, Platform::ImageContainer::Png);
    std::string whole;
    {
        std::ifstream in(file("cut.png"), std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    writeBytes("cut.png", whole.substr(0, whole.size() / 2));
    EXPECT_THROW(ImageFile::read(file("cut.png")), Platform::ImageFileError);
    writeBytes("noise.png", "not an image at all");
    EXPECT_THROW(ImageFile::read(file("noise.png")), Platform::ImageFileError);
    EXPECT_THROW(ImageFile::read(file("missing.png")), Platform::ImageFileError);
}

// Top-down BMP files store their height negative. Such a header must be checked by its
// sides' magnitudes: a 41-byte file claiming 27753 x 8345 is refused before decoding.
TEST_F(ImageFileTest, TopDownBitmapsAreCheckedByTheirSidesMagnitudes)
{
    const std::string huge = std::string(TARVOK2_TEST_DATA) + "/images/bmp-top-down-huge.bmp";
    try {
        ImageFile::read(huge);
        FAIL() << "oversized top-down image read";
    } catch (const Platform::ImageFileError& e) {
        EXPECT_NE(std::string(e.what()).find("image size too large: 27753 x 8345"), std::string::npos) << e.what();
    }
    int w = 0, h = 0;
    EXPECT_THROW(ImageFile::probe(huge, w, h), Platform::ImageFileError);

    // A small top-down file still loads, first stored row on top.
    auto le32 = [](int32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    std::string bmp = "BM" + le32(54 + 16) + le32(0) + le32(54) + le32(40) + le32(2) + le32(-2);
    bmp += std::string{1, 0, 24, 0} + le32(0) + le32(16) + le32(2835) + le32(2835) + le32(0) + le32(0);
    // B, G, R rows padded to 4 bytes: red, green above blue, white.
    bmp += std::string("\x00\x00\xff\x00\xff\x00\x00\x00", 8) + std::string("\xff\x00\x00\xff\xff\xff\x00\x00", 8);
    writeBytes("down.bmp", bmp);
    ImageFile::probe(file("down.bmp"), w, h);
    EXPECT_EQ(h, 2);
    auto image = ImageFile::read(file("down.bmp"));
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.rgba[0], 255); // red, top left
    EXPECT_EQ(image.rgba[10], 255); // blue, bottom left
}

// A header may claim any size, and padding makes a small file look large enough for it. The
// cost of a picture is judged from the data that codes it, before anything is decoded: a
// PNG's compressed rows, a JPEG's coded scans (and their number and passes), a BMP's rows or
// runs; and no picture beyond the largest the program decodes is read at all.
TEST_F(ImageFileTest, PicturesAreJudgedByWhatTheirDataHoldsBeforeDecoding)
{
    namespace P = TestSupport::Pictures;
    const std::string ihdr = "IHDR" + P::be32(11000) + P::be32(11000) + std::string{8, 6, 0, 0, 0};
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        // Run-length coded, so no plain reader takes it; the runs start past the file's end.
        {"claims.bmp", P::bmp(11000, 11000, 8, 1, "").substr(0, 118),
            "image size beyond what the file holds: 11000 x 11000 from 0 bytes of picture data"},
        {"runs.bmp", P::bmp(11000, 11000, 8, 1, P::runsOfZero(40000)),
            "image size beyond what the file holds: 11000 x 11000 from 40000 bytes of picture data"},
        {"rows.bmp", P::bmp(11000, 11000, 24, 0, std::string(40000, '\0')),
            "image size beyond what the file holds: 11000 x 11000 from 40000 bytes of picture data"},
        // Eight-bit RGBA, the form the program's own PNG reader takes; and grey, which Qt's takes.
        {"claims.png", std::string("\x89PNG\r\n\x1a\n", 8) + P::pngChunk("IHDR", ihdr.substr(4))
                + P::pngChunk("IDAT", std::string(64, '\0')) + P::pngChunk("IEND", ""),
            "image size beyond what the file holds: 11000 x 11000 from 64 bytes of picture data"},
        {"grey.png", std::string("\x89PNG\r\n\x1a\n", 8)
                + P::pngChunk("IHDR", P::be32(11000) + P::be32(11000) + std::string{8, 0, 0, 0, 0})
                + P::pngChunk("IDAT", std::string(64, '\0')) + P::pngChunk("IEND", ""),
            "image size beyond what the file holds: 11000 x 11000 from 64 bytes of picture data"},
        {"padded.jpg", P::paddedJpeg(11000, 11000, 40000),
            "image size beyond what the file holds: 11000 x 11000 from 1 bytes of picture data"},
        {"passes.jpg", P::progressiveJpeg(11000, 11000, 240, true),
            "image file takes too long to decode: 242 scans over 11000 x 11000"},
        {"scans.jpg", P::progressiveJpeg(64, 64, 300, true), "image file has too many scans: 302"},
        {"huge.png", std::string("\x89PNG\r\n\x1a\n", 8)
                + P::pngChunk("IHDR", P::be32(16384) + P::be32(16384) + std::string{8, 6, 0, 0, 0})
                + P::pngChunk("IDAT", std::string(64, '\0')) + P::pngChunk("IEND", ""),
            "image too large: 16384 x 16384 is 268435456 pixels (at most 134217728"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(c.name, c.bytes);
        try {
            ImageFile::read(file(c.name));
            FAIL() << "read";
        } catch (const Platform::ImageFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(file(c.name)), std::string::npos) << e.what();
        }
        int w = 0, h = 0;
        EXPECT_THROW(ImageFile::probe(file(c.name), w, h), Platform::ImageFileError);
    }

    // What holds its claim is read: zeros compressed as well as deflate can, the scans an
    // encoder writes, a plain BMP with all its rows.
    writeBytes("zeros.png", P::zeroPng(2048, 2048));
    EXPECT_EQ(ImageFile::read(file("zeros.png")).width, 2048);
    QImage photo(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb((x * 7 + y) & 255, (y * 3) & 255, 128));
    QImageWriter writer(QString::fromStdString(file("photo.jpg")), "jpeg");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(photo));
    EXPECT_EQ(ImageFile::read(file("photo.jpg")).height, 1200);
    writeBytes("full.bmp", P::bmp(1100, 1100, 24, 0, std::string(size_t(1100) * 3 * 1100, '\x40')));
    EXPECT_EQ(ImageFile::read(file("full.bmp")).width, 1100);
}

// A FIFO or a device named as an image would block the reader or never end.
TEST_F(ImageFileTest, OnlyRegularFilesAreRead)
{
    ASSERT_EQ(::mkfifo(file("pipe.png").c_str(), 0600), 0);
    for (const std::string& path : {file("pipe.png"), std::string("/dev/zero"), folder.string()}) {
        EXPECT_THROW(ImageFile::read(path), Platform::ImageFileError) << path;
        int w = 0, h = 0;
        EXPECT_THROW(ImageFile::probe(path, w, h), Platform::ImageFileError) << path;
    }
    try {
        ImageFile::read(file("pipe.png"));
    } catch (const Platform::ImageFileError& e) {
        EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
    }
}

TEST_F(ImageFileTest, WritesPngAndJpegWholeOrNotAtAll)
{
    // B, G, R, A in memory.
    std::vector<uint8_t> bgra = {0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 255, 255, 255, 255};
    ImageFile::write(file("out.png"), bgra.data(), 2, 2, 8, Platform::PixelLayout::Bgra, Platform::ImageContainer::Png);
    auto png = ImageFile::read(file("out.png"));
    EXPECT_EQ(png.rgba[0], 255);   // red
    EXPECT_EQ(png.rgba[6], 255);   // blue
    ImageFile::write(file("out.jpg"), bgra.data(), 2, 2, 8, Platform::PixelLayout::Bgrx, Platform::ImageContainer::Jpeg, 90);
    int w = 0, h = 0;
    ImageFile::probe(file("out.jpg"), w, h);
    EXPECT_EQ(w, 2);
    EXPECT_THROW(ImageFile::write(file("no/such/folder/x.png"), bgra.data(), 2, 2, 8, Platform::PixelLayout::Bgra,
                     Platform::ImageContainer::Png),
        Platform::ImageFileError);
    for (auto container : {Platform::ImageContainer::Png, Platform::ImageContainer::PngQuick}) {
        EXPECT_THROW(ImageFile::write(file("short.png"), bgra.data(), 2, 2, 4, Platform::PixelLayout::Bgra, container),
            Platform::ImageFileError);
        EXPECT_FALSE(std::filesystem::exists(file("short.png")));
    }
}

} // namespace

namespace {

// Our own quick PNG encoder, read back by Qt's decoder: every pixel of every layout, for
// rows too short for the encoder's wide filter path, rows that end part-way through it, and
// the single row or column it leaves unfiltered; the pitch is wider than the row.
TEST(QuickPng, EveryPixelReadsBackInEveryLayout)
{
    const int sides[][2] = {{1, 7}, {9, 1}, {3, 2}, {5, 4}, {37, 19}, {301, 9}};
    const Platform::PixelLayout layouts[] = {
        Platform::PixelLayout::Rgba, Platform::PixelLayout::Bgra, Platform::PixelLayout::Bgrx};
    uint32_t seed = 99;
    for (const auto& side : sides)
        for (const auto layout : layouts) {
            const int width = side[0], height = side[1], stride = width * 4 + 8;
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " layout "
                + std::to_string(int(layout)));
            std::vector<uint8_t> pixels(size_t(stride) * height);
            for (auto& byte : pixels) {
                seed = seed * 1103515245u + 12345u;
                // Smooth steps with noise, so the prediction lands both above and below.
                byte = uint8_t((&byte - pixels.data()) / 5 + (seed >> 28));
            }
            const std::string bytes = ImageFile::encode("quick.png", pixels.data(), width, height, stride, layout,
                Platform::ImageContainer::PngQuick);
            const QImage read = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), "png")
                                    .convertToFormat(QImage::Format_RGBA8888);
            ASSERT_EQ(read.width(), width);
            ASSERT_EQ(read.height(), height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint8_t* in = pixels.data() + size_t(y) * stride + size_t(x) * 4;
                    const uint8_t* out = read.constScanLine(y) + size_t(x) * 4;
                    const bool bgr = layout != Platform::PixelLayout::Rgba;
                    const uint8_t expected[4] = {in[bgr ? 2 : 0], in[1], in[bgr ? 0 : 2],
                        layout == Platform::PixelLayout::Bgrx ? uint8_t(255) : in[3]};
                    ASSERT_EQ(std::memcmp(out, expected, 4), 0) << "pixel " << x << "," << y;
                }
        }
}

} // namespace
