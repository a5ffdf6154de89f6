// Still images made by the ffmpeg command line open through the input service as one-frame
// videos and read to ffmpeg's own pixels: uncompressed BMP and TGA through our reader (both
// row orders, padded rows, a colour map), other BMPs, PNG, JPEG and GIF through the image
// library's reader. RLE TGAs, oversized and cut files open as nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "PluginTestSupport.h"
#include "plugin/ImageFileReader.h"
#include "plugin/InputService.h"
#include "system/Config.h"

namespace {

using MediaTest::TempFolder;
using PluginTest::get32;
using PluginTest::put16;
using PluginTest::put32;

// An odd width, so BMP rows carry padding.
constexpr int kWidth = 65;
constexpr int kHeight = 47;

struct Fixture {
    const char* file;
    std::vector<std::string> encode;
    int32_t format;     // what the reader delivers
    const char* reader; // which reader opens it
    double minimumPsnr; // infinity: bit-exact
};

const Fixture kFixtures[] = {
    {"bgr24.bmp", {"-pix_fmt", "bgr24"}, 88, "Uncompressed Image File Reader", INFINITY},
    {"bgra.bmp", {"-pix_fmt", "bgra"}, 87, "Uncompressed Image File Reader", INFINITY},
    // Its reference is the stored 5-6-5 values as the image library widens them (shifted
    // up; ffmpeg repeats the top bits instead, so its own decode differs in the low bits).
    {"rgb565.bmp", {"-pix_fmt", "rgb565"}, 28, "WIC image file reader", INFINITY},
    {"bgr24.tga", {"-c:v", "targa", "-rle", "0", "-pix_fmt", "bgr24"}, 88, "Uncompressed Image File Reader", INFINITY},
    {"bgra.tga", {"-c:v", "targa", "-rle", "0", "-pix_fmt", "bgra"}, 87, "Uncompressed Image File Reader", INFINITY},
    {"rle.tga", {"-c:v", "targa", "-rle", "1", "-pix_fmt", "bgr24"}, 88, "Uncompressed Image File Reader", INFINITY},
    {"rgba.png", {"-pix_fmt", "rgba"}, 28, "WIC image file reader", INFINITY},
    {"yuv444.jpg", {"-pix_fmt", "yuvj444p", "-q:v", "2"}, 28, "WIC image file reader", 50.0},
    {"pal8.gif", {"-pix_fmt", "pal8"}, 28, "WIC image file reader", INFINITY},
};

class ImageFileReaderTest : public PluginTest::ReaderFixtureTest<ImageFileReaderTest, Plugin::InputService::kVideo> {
public:
    static bool makeFixtures(const TempFolder& folder)
    {
        // testsrc2 makes even sizes only; the scale makes the odd one.
        const std::string source = "testsrc2=size=66x48,scale=" + std::to_string(kWidth) + ":" + std::to_string(kHeight);
        for (const Fixture& f : kFixtures) {
            std::vector<std::string> args = {"-f", "lavfi", "-i", source, "-frames:v", "1", "-update", "1"};
            args.insert(args.end(), f.encode.begin(), f.encode.end());
            args.push_back(folder / f.file);
            if (!MediaTest::runFfmpeg(args) ||
                !MediaTest::runFfmpeg({"-i", folder / f.file, "-f", "rawvideo", "-pix_fmt", "bgra",
                    folder / (std::string(f.file) + ".bgra")}))
                return false;
        }
        return MediaTest::runFfmpeg({"-i", folder / "rgb565.bmp", "-f", "rawvideo", "-pix_fmt", "rgb565le",
            folder / "rgb565.bmp.565"});
    }

protected:
    std::string variant(const std::string& name, const std::string& bytes)
    {
        MediaTest::writeFile(*folder / name, bytes);
        return *folder / name;
    }
    // PSNR of the picture against ffmpeg's B, G, R, A rows; alpha only where the reader
    // delivers it (formats 87 and 28).
    static double compare(const Media::ImageBuffer& image, const std::string& bgra)
    {
        std::vector<uint8_t> ours, theirs;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = image.row(y) + x * 4;
                const uint8_t* r = reinterpret_cast<const uint8_t*>(bgra.data()) + (size_t(y) * kWidth + x) * 4;
                if (image.format() == 28)
                    ours.insert(ours.end(), {p[2], p[1], p[0], p[3]});
                else
                    ours.insert(ours.end(), {p[0], p[1], p[2], image.format() == 87 ? p[3] : uint8_t(0)});
                theirs.insert(theirs.end(), {r[0], r[1], r[2], image.format() == 88 ? uint8_t(0) : r[3]});
            }
        }
        return MediaTest::psnr(ours.data(), theirs.data(), ours.size());
    }
    void expectPicture(const std::string& path, const std::string& reference, int32_t format, double minimumPsnr)
    {
        const auto file = open(path);
        ASSERT_NE(file, nullptr) << path;
        const auto& info = file->getInfo();
        EXPECT_EQ(info.frameCount, 1);
        EXPECT_EQ(info.rate, 1);
        EXPECT_EQ(info.scale, 1);
        EXPECT_EQ(info.width, kWidth);
        EXPECT_EQ(info.height, kHeight);
        EXPECT_EQ(info.format, format);
        const auto image = file->readVideo(0);
        ASSERT_NE(image, nullptr);
        const double value = compare(*image, reference);
        if (std::isinf(minimumPsnr))
            EXPECT_TRUE(std::isinf(value)) << path << ": " << value << " dB";
        else
            EXPECT_GT(value, minimumPsnr) << path;
    }
    std::string reference(const char* file)
    {
        if (std::string(file) != "rgb565.bmp")
            return MediaTest::readFile(*folder / (std::string(file) + ".bgra"));
        const std::string packed = MediaTest::readFile(*folder / "rgb565.bmp.565");
        std::string bgra;
        for (size_t i = 0; i + 1 < packed.size(); i += 2) {
            const unsigned v = uint8_t(packed[i]) | uint8_t(packed[i + 1]) << 8;
            const unsigned r = v >> 11, g = (v >> 5) & 63, b = v & 31;
            // Each field's high bits repeated into the low ones: full scale is 255.
            bgra += {char(b << 3 | b >> 2), char(g << 2 | g >> 4), char(r << 3 | r >> 2), char(255)};
        }
        return bgra;
    }

};

TEST_F(ImageFileReaderTest, FfmpegImagesReadToFfmpegsPixelsThroughTheirReader)
{
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.file);
        expectPicture(*folder / f.file, reference(f.file), f.format, f.minimumPsnr);
        const auto file = open(*folder / f.file);
        ASSERT_NE(file, nullptr);
        ASSERT_NE(file->getPlugin(), nullptr);
        EXPECT_EQ(file->getPlugin()->getName(), System::Utf8ToWide(f.reader));
    }
}

TEST_F(ImageFileReaderTest, RowOrdersAndColourMapsReadUpright)
{
    // A BMP stored top-down with a negative height.
    std::string bmp = MediaTest::readFile(*folder / "bgra.bmp");
    const size_t pixels = get32(bmp, 10);
    const size_t row = size_t(kWidth) * 4;
    std::string topDown = bmp;
    for (int y = 0; y < kHeight; ++y)
        topDown.replace(pixels + size_t(y) * row, row, bmp, pixels + size_t(kHeight - 1 - y) * row, row);
    put32(topDown, 22, uint32_t(-kHeight));
    expectPicture(variant("top-down.bmp", topDown), reference("bgra.bmp"), 87, INFINITY);

    // ffmpeg stores TGA rows top-down (descriptor bit 5); the same rows bottom-up.
    std::string tga = MediaTest::readFile(*folder / "bgr24.tga");
    ASSERT_TRUE(tga[17] & 0x20);
    const size_t tgaPixels = 18 + uint8_t(tga[0]);
    const size_t tgaRow = size_t(kWidth) * 3;
    std::string bottomUp = tga;
    bottomUp[17] = char(tga[17] & ~0x20);
    for (int y = 0; y < kHeight; ++y)
        bottomUp.replace(tgaPixels + size_t(y) * tgaRow, tgaRow, tga, tgaPixels + size_t(kHeight - 1 - y) * tgaRow, tgaRow);
    expectPicture(variant("bottom-up.tga", bottomUp), reference("bgr24.tga"), 88, INFINITY);

    // A colour map of three 24-bit entries before the pixels is skipped.
    std::string mapped = tga;
    mapped[1] = 1;
    put16(mapped, 3, 0);
    put16(mapped, 5, 3);
    mapped[7] = 24;
    mapped.insert(tgaPixels, std::string(9, '\x7f'));
    expectPicture(variant("mapped.tga", mapped), reference("bgr24.tga"), 88, INFINITY);
}

TEST_F(ImageFileReaderTest, OversizedAndCutFilesOpenAsNothing)
{
    // Run-length coded pixels are only known cut short when they are read: the read fails.
    const std::string rle = MediaTest::readFile(*folder / "rle.tga");
    const auto cutRle = Plugin::ImageFileReader::openTga(Plugin::ByteSource::fromBytes(rle.substr(0, rle.size() / 2)));
    ASSERT_NE(cutRle, nullptr);
    EXPECT_ANY_THROW(cutRle->readVideo(0));

    std::string tga = MediaTest::readFile(*folder / "bgra.tga");
    std::string huge = tga;
    put16(huge, 12, 20000);
    std::string empty = tga;
    put16(empty, 14, 0);
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"huge.tga", huge}, {"empty-side.tga", empty},
             {"cut.tga", tga.substr(0, tga.size() / 2)}, {"header.tga", tga.substr(0, 10)}, {"zero.tga", ""}})
        EXPECT_EQ(open(variant(name, bytes)), nullptr) << name;

    // Our reader refuses before allocating; the image library refuses too.
    std::string bmp = MediaTest::readFile(*folder / "bgr24.bmp");
    std::string wide = bmp;
    put32(wide, 18, 100000);
    EXPECT_EQ(Plugin::ImageFileReader::openBmp(Plugin::ByteSource::fromBytes(wide)), nullptr);
    EXPECT_EQ(Plugin::ImageFileReader::openBmp(Plugin::ByteSource::fromBytes(bmp.substr(0, bmp.size() - 1))), nullptr);
    EXPECT_NE(Plugin::ImageFileReader::openBmp(Plugin::ByteSource::fromBytes(bmp)), nullptr);
    for (const auto& [name, bytes] :
        {std::pair<std::string, std::string>{"wide.bmp", wide}, {"magic.bmp", "XM" + bmp.substr(2)}, {"zero.bmp", ""}}) {
        const auto file = open(variant(name, bytes));
        if (file) { // the image library may accept a header; then its read fails cleanly
            EXPECT_ANY_THROW(file->readVideo(0)) << name;
        }
    }
}

} // namespace
