/*
 * Checks the image service end to end by writing pictures to a temporary folder, loading them back
 * and comparing bytes. The fixture acquires the service and makes the folder before each test,
 * then undoes both afterwards, so tests share no files. Most tests start from one small sample
 * picture whose known bytes serve as the reference after the round trip. Others cover installed
 * pictures, JPEG quality, formats that cannot be saved, the size limit and damaged files, where
 * the error text and the absence of leftover files matter as much as the throw.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "media/ImageService.h"
#include "media/PixelFormat.h"
#include "system/FileName.h"
#include "system/FilesTestSupport.h"
#include "system/Text.h"

namespace {

using Media::ImageBuffer;
using Media::ImageService;
using Media::PixelFormat;

class ImageServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = FilesTest::makeTempFolder();
        // Paired with the release in TearDown; images() is used only between the two.
        ImageService::acquire();
    }
    void TearDown() override
    {
        ImageService::release();
        std::filesystem::remove_all(folder);
    }
    // path() gives the UTF-8 form for std::filesystem and the byte helpers, wide() the same file
    // in UTF-16 for the service calls. Both must name the same file for a test to check what it
    // saved.
    std::string path(const std::string& name) const { return folder + "/" + name; }
    std::u16string wide(const std::string& name) const { return System::Utf8ToWide(path(name)); }
    static ImageService& images() { return ImageService::Get(); }

    // 3 x 2 pixels in the format's byte order (28: R, G, B, A; 87 and 88: B, G, R, A),
    // every colour distinct, one pixel half transparent.
    static std::shared_ptr<ImageBuffer> sample(int32_t format)
    {
        // Always R, G, B, A here, row by row: pixel (x, y) is entry y * 3 + x, so the half
        // transparent white is at (2, 1).
        static const uint8_t rgba[6][4] = {
            {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
            {200, 100, 50, 255}, {10, 20, 30, 255}, {255, 255, 255, 128}};
        auto image = ImageBuffer::makeShared(format, 3, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const uint8_t* c = rgba[y * 3 + x];
                // Rows are reached through row(y), since the pitch may be larger than the 12 bytes
                // of pixels.
                uint8_t* p = image->row(y) + x * 4;
                const bool bgr = format != PixelFormat::kRGBA8;
                p[0] = bgr ? c[2] : c[0];
                p[1] = c[1];
                p[2] = bgr ? c[0] : c[2];
                // The unused byte is 0 rather than 255, so a save that took it for alpha would
                // load back transparent and fail the comparison.
                p[3] = format == PixelFormat::kBGRX8 ? 0 : c[3];
            }
        return image;
    }

    std::string folder;
};

TEST_F(ImageServiceTest, SavedImagesLoadAsStraightRgbaWithTheDefaultPitch)
{
    // alpha tells whether the source's alpha survives the save. It is false for kBGRX8, which has
    // none, and for the BMP case, where even a kBGRA8 source loads back opaque.
    struct Case {
        int32_t format;
        ImageService::Container container;
        const char* name;
        bool alpha;
    } cases[] = {
        {PixelFormat::kRGBA8, ImageService::Container::Png, "rgba.png", true},
        {PixelFormat::kBGRA8, ImageService::Container::Png, "bgra.png", true},
        {PixelFormat::kBGRX8, ImageService::Container::Png, "bgrx.png", false},
        {PixelFormat::kBGRA8, ImageService::Container::Bmp, "bgra.bmp", false},
        {PixelFormat::kRGBA8, ImageService::Container::PngQuick, "rgba-quick.png", true},
        {PixelFormat::kBGRA8, ImageService::Container::PngQuick, "bgra-quick.png", true},
        {PixelFormat::kBGRX8, ImageService::Container::PngQuick, "bgrx-quick.png", false},
    };
    const auto reference = sample(PixelFormat::kRGBA8);
    for (const Case& c : cases) {
        auto source = sample(c.format);
        images().saveToFile(wide(c.name), source->data(), 3, 2, source->pitch(), c.format, c.container, 100);
        auto loaded = images().loadFromFile(wide(c.name));
        ASSERT_EQ(loaded->format(), PixelFormat::kRGBA8) << c.name;
        ASSERT_EQ(loaded->width(), 3);
        ASSERT_EQ(loaded->height(), 2);
        // Three pixels need 12 bytes, so 20 bytes of each 32-byte row are padding. The loop below
        // therefore compares only the first 12.
        EXPECT_EQ(loaded->pitch(), 32);
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < 12; ++i) {
                // Every fourth byte is alpha. At row 1, byte 11 the reference holds 128, which is
                // expected as is when alpha is kept and as 255 when it is dropped.
                const int expected = (i % 4 == 3 && !c.alpha) ? 255 : reference->row(y)[i];
                EXPECT_EQ(loaded->row(y)[i], expected) << c.name << " row " << y << " byte " << i;
            }

        // The probe must report the format loading delivers, not the one the picture was saved
        // from.
        ImageService::ImageInfo info;
        ASSERT_TRUE(images().canLoadFile(wide(c.name), info));
        EXPECT_EQ(info.format, PixelFormat::kRGBA8);
        EXPECT_EQ(info.width, 3);
        EXPECT_EQ(info.height, 2);
    }
}

TEST_F(ImageServiceTest, AnInstalledPictureLoadsAsAPremultipliedBitmap)
{
    const std::string install = folder + "/install";
    std::filesystem::create_directories(install + "/assets");
    // loadFromResource takes no folder, so the variable list has to point at this install folder
    // before the call. The bare name "icon" must then find assets/icon.png.
    System::FileName::setVariableList(
        System::FileName::buildVariableList(System::Utf8ToWide(install), System::Utf8ToWide(folder + "/user")));
    const auto source = sample(PixelFormat::kRGBA8);
    images().saveToFile(System::Utf8ToWide(install + "/assets/icon.png"), source->data(), 3, 2, source->pitch(),
        PixelFormat::kRGBA8, ImageService::Container::Png);
    const auto bitmap = images().loadFromResource(u"icon");
    ASSERT_EQ(bitmap->format(), PixelFormat::kBGRA8);
    ASSERT_EQ(bitmap->width(), 3);
    ASSERT_EQ(bitmap->height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const uint8_t* want = source->row(y) + x * 4;
            const uint8_t* got = bitmap->row(y) + x * 4;
            const int a = want[3];
            // Channels swap to B, G, R and are scaled by alpha with rounding. The white pixel with
            // alpha 128 gives (255 * 128 + 127) / 255 = 128, while opaque pixels keep their
            // values: (200 * 255 + 127) / 255 = 200.
            EXPECT_EQ(got[0], (want[2] * a + 127) / 255) << x << "," << y;
            EXPECT_EQ(got[1], (want[1] * a + 127) / 255) << x << "," << y;
            EXPECT_EQ(got[2], (want[0] * a + 127) / 255) << x << "," << y;
            EXPECT_EQ(got[3], a);
        }
    // Only the assets' own pictures, by plain name.
    for (const char16_t* bad : {u"missing", u"../icon", u"assets/icon", u""})
        EXPECT_THROW(images().loadFromResource(bad), std::runtime_error) << System::WideToUtf8(bad);
    // The list is set through a static call and would otherwise still point at the deleted folder
    // in later tests.
    System::FileName::setVariableList({});
}

TEST_F(ImageServiceTest, JpegKeepsFlatColoursAndFollowsTheQuality)
{
    auto flat = ImageBuffer::makeShared(PixelFormat::kBGRA8, 16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = flat->row(y) + x * 4;
            p[0] = 50, p[1] = 100, p[2] = 200, p[3] = 0;   // the alpha byte is ignored
        }
    images().setImageQuality(*flat, wide("flat.jpg"), 95);
    auto loaded = images().loadFromFile(wide("flat.jpg"));
    const uint8_t expected[4] = {200, 100, 50, 255};
    // Byte 32 of row 8 is pixel (8, 8), in the middle of the picture. JPEG is lossy, so each
    // channel may be off by 4; the order is now R, G, B, A.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(loaded->row(8)[32 + i], expected[i], 4) << i;

    auto image = ImageBuffer::makeShared(PixelFormat::kBGRA8, 64, 64);
    // x counts bytes here, not pixels: 64 pixels of 4 bytes. The busy pattern gives the encoder
    // detail to discard, so the quality shows in the file size.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x)
            image->row(y)[x] = static_cast<uint8_t>((x * 37 + y * 91) & 0xFF);
    images().setImageQuality(*image, wide("low.jpg"), 10);
    images().setImageQuality(*image, wide("high.jpg"), 95);
    EXPECT_LT(std::filesystem::file_size(path("low.jpg")), std::filesystem::file_size(path("high.jpg")));
    EXPECT_EQ(images().loadFromFile(wide("high.jpg"))->width(), 64);
}

TEST_F(ImageServiceTest, FormatsWithoutAnEncoderFormFailAndLeaveNoFile)
{
    auto image = ImageBuffer::makeShared(PixelFormat::kRGBA16F, 4, 4);
    std::memset(image->data(), 0, image->byteSize());
    try {
        images().savePng(*image, wide("half.png"));
        // FAIL returns from the test at once, so the checks below run only after the expected
        // throw.
        FAIL() << "saved";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("IWICFormatConverter can not convert."), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(path("half.png")));
    // A folder that does not exist: a clear error and nothing written.
    auto bgra = sample(PixelFormat::kBGRA8);
    EXPECT_THROW(images().savePng(*bgra, wide("none/x.png")), std::runtime_error);
    // Covers both failed saves: neither a partial file nor the missing "none" folder may have been
    // created.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(ImageServiceTest, TheLargestSideLoads)
{
    auto line = ImageBuffer::makeShared(PixelFormat::kBGRX8, 16384, 1);
    // All bytes are equal, so the check of the last pixel's first byte holds whichever channel
    // order the loader returns.
    std::memset(line->data(), 0x40, line->byteSize());
    images().savePng(*line, wide("line.png"));
    auto loaded = images().loadFromFile(wide("line.png"));
    EXPECT_EQ(loaded->width(), 16384);
    EXPECT_EQ(loaded->row(0)[16383 * 4], 0x40);
}

// A BMP header that claims the size; no pixels follow.
std::string bmpHeader(int32_t width, int32_t height)
{
    // 54 bytes are the 14-byte file header plus the 40-byte info header; fields not set below stay
    // zero.
    std::string bytes(54, '\0');
    // Copies the value in the machine's byte order, which must be little-endian to match BMP.
    // memcpy is used because offsets such as 2 and 10 are not aligned for a 32-bit write.
    auto put = [&bytes](size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, 54 + 16);
    put(10, 54);
    put(14, 40);
    put(18, static_cast<uint32_t>(width));
    put(22, static_cast<uint32_t>(height));
    // Two 16-bit fields in one write: 1 plane in the low half, 32 bits per pixel in the high half.
    put(26, 1 | (32u << 16));
    return bytes + std::string(16, '\x7f');
}

TEST_F(ImageServiceTest, DamagedAndOversizedFilesGiveClearErrors)
{
    auto image = sample(PixelFormat::kBGRA8);
    images().savePng(*image, wide("whole.png"));
    const std::string whole = FilesTest::readBytes(path("whole.png"));
    // Half of a valid PNG still starts with a proper signature and header, so the failure has to
    // come from the missing data; noise.png fails from its first byte.
    FilesTest::writeBytes(path("cut.png"), whole.substr(0, whole.size() / 2));
    FilesTest::writeBytes(path("noise.png"), std::string(200, '\x5a'));
    FilesTest::writeBytes(path("huge.bmp"), bmpHeader(20000, 10));
    for (const char* name : {"cut.png", "noise.png", "huge.bmp", "missing.png"}) {
        try {
            images().loadFromFile(wide(name));
            // Unlike FAIL, this lets the loop go on to the remaining names.
            ADD_FAILURE() << name << " loaded";
        } catch (const std::runtime_error& e) {
            // The message must name both the failing call and the file, so that an error can be
            // traced to its picture.
            EXPECT_NE(std::string(e.what()).find("Media::ImageService::loadFromFile"), std::string::npos) << name;
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    ImageService::ImageInfo info;
    // An oversized or missing file makes the probe throw rather than return false.
    EXPECT_THROW(images().canLoadFile(wide("huge.bmp"), info), std::runtime_error);
    EXPECT_THROW(images().canLoadFile(wide("missing.png"), info), std::runtime_error);
}

} // namespace
