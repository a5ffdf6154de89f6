// The YUV colour tables: reading system.conf lines, the automatic choice by height, the
// constant blocks, and the CPU conversions of YUV images to and from the working format.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "media/ImageConvert.h"
#include "media/PixelFormat.h"
#include "media/YUVformat.h"
#include "system/IniFile.h"
#include "system/LogCapture.h"

using Media::ImageBuffer;
using Media::ImageConvert;
using Media::PixelFormat;
using Media::YUVformat;

namespace {

// Tables are built from ini text held in memory or from the shipped system.conf, and the tests
// check which entry is picked, which constants it holds and what the conversions make of them.
// Tests that only need a table call buildTable and keep the result local. InitializeColorTable
// instead installs both directions in tables shared by the whole process, which yuvToRgb,
// rgbToYuv, uploadBlock and readBackBlock then read. A test that reads the shared tables must
// therefore have installed its own first.
constexpr const char* kBt601 = "1.0,0.0,1.402,1.0,-0.3441362862,-0.7141362862,1.0,1.772,0.0";
// Rows give Y, Cb and Cr from R, G, B. The first row sums to 1 and the other two to 0, so white
// gets full luma and greys get no chroma.
constexpr const char* kBt601Back =
    "0.299,0.587,0.114,-0.1687358916,-0.3312641084,0.5,0.5,-0.4186875892,-0.0813124108";

// A YUV2RGB table of lines "name,threshold" with the BT.601 matrix, keyed as given.
YUVformat::ColorTable tableOf(System::IniFile& ini, const std::vector<std::pair<std::string, std::string>>& lines)
{
    std::string text = "[YUV2RGB]\r\n";
    // Keys are written exactly as passed, so a caller can leave a gap in the numbering.
    for (const auto& [key, head] : lines)
        text += key + "=" + head + "," + kBt601 + "\r\n";
    // Callers reuse one ini for several tables; clearing it keeps a key of an earlier table, such
    // as 3, out of the next one.
    ini.clear();
    ini.loadMemory(text);
    return YUVformat::buildTable(YUVformat::Direction::kYuvToRgb, ini.getSection("YUV2RGB"));
}

// The shipped tables, as the program reads them at start-up.
class ShippedTables : public ::testing::Test {
protected:
    // Runs once before the suite's first test and replaces whatever shared tables an earlier suite
    // left behind.
    static void SetUpTestSuite()
    {
        System::IniFile ini;
        // The empty u"" literal makes the whole concatenated path a char16_t string.
        ini.loadFile(u"" TARVOK2_ASSET_DIR "/system.conf");
        YUVformat::InitializeColorTable(ini);
    }
};

} // namespace

TEST(YuvTableTest, LinesAreReadInKeyOrderUpToTheFirstGap)
{
    LogCapture log;
    System::IniFile ini;
    // Key 2 is missing, so reading ends after B and the entry under key 3 is never reached.
    auto table = tableOf(ini, {{"0", "A,0"}, {"1", "B,720"}, {"3", "C,0"}});
    ASSERT_EQ(table.entries.size(), 2u);
    EXPECT_EQ(table.entries[1].name, u"B");
    EXPECT_EQ(table.entries[1].height, 720);
    // One line is logged per entry. This has to be checked before the next table is built, because
    // the capture is still collecting.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1].text, "[YUV2RGB] 1: B");
    EXPECT_EQ(log.lines[1].source, "Media::YUVformat::InitializeColorTable");

    // A repeated name keeps its first index.
    auto repeated = tableOf(ini, {{"0", "A,0"}, {"1", "A,720"}});
    EXPECT_EQ(repeated.find(u"A"), 0);
    EXPECT_EQ(repeated.find(u"Z"), -1);
}

TEST(YuvTableTest, AutomaticChoiceByHeight)
{
    System::IniFile ini;
    auto one = tableOf(ini, {{"0", "A,1080"}});
    // A lone entry is taken even though 100 is below its threshold of 1080.
    EXPECT_EQ(YUVformat::selectByHeight(one, 100), 0);

    auto rising = tableOf(ini, {{"0", "A,0"}, {"1", "B,720"}});
    EXPECT_EQ(YUVformat::selectByHeight(rising, 1080), 1);
    // The threshold itself counts as reached: 720 lines already select B.
    EXPECT_EQ(YUVformat::selectByHeight(rising, 720), 1);
    EXPECT_EQ(YUVformat::selectByHeight(rising, 480), 0);

    // The later entry's threshold is below the one taken, so entry 0 stays.
    auto falling = tableOf(ini, {{"0", "A,720"}, {"1", "B,0"}});
    // A height of 1080 reaches both thresholds, so only the comparison with the entry already
    // taken decides here.
    EXPECT_EQ(YUVformat::selectByHeight(falling, 1080), 0);

    // Ties go to the later entry.
    auto tie = tableOf(ini, {{"0", "A,0"}, {"1", "B,720"}, {"2", "C,720"}});
    EXPECT_EQ(YUVformat::selectByHeight(tie, 1080), 2);

    // Numbered choices count from 1 and are capped; 0 and below choose by height.
    EXPECT_EQ(YUVformat::selectByNumber(tie, 5, 100), 2);
    // Number 1 means index 0, and the height is ignored: by height, 1080 would give index 2.
    EXPECT_EQ(YUVformat::selectByNumber(tie, 1, 1080), 0);
    EXPECT_EQ(YUVformat::selectByNumber(tie, 0, 1080), 2);
    // Only A's threshold of 0 is reached at 100 lines, hence index 0.
    EXPECT_EQ(YUVformat::selectByNumber(tie, -3, 100), 0);
}

TEST(YuvTableTest, BadLinesFail)
{
    System::IniFile ini;
    // Passes when building from this single line throws a runtime_error whose message contains the
    // text; any other exception type escapes and fails the test.
    auto fails = [&](const std::string& line, const char* text) {
        ini.clear();
        ini.loadMemory("[YUV2RGB]\r\n0=" + line + "\r\n");
        try {
            YUVformat::buildTable(YUVformat::Direction::kYuvToRgb, ini.getSection("YUV2RGB"));
            ADD_FAILURE() << line;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(text), std::string::npos) << error.what();
        }
    };
    // A valid line has 11 fields: name, threshold and nine coefficients. This one has 10, the next
    // 12.
    fails("A,0,1,2,3,4,5,6,7,8", "yuv color setting invalid");
    fails("A,0,1,2,3,4,5,6,7,8,9,10", "yuv color setting invalid");
    fails(std::string(",0,") + kBt601, "ini file parameter invalid format(UTF8)");
    fails(std::string("A,x,") + kBt601, "ini file parameter invalid format(int)");
    // The field count is right here, so the failure comes from parsing the coefficient.
    fails("A,0,1,2,3,4,five,6,7,8,9", "ini file parameter invalid format(float)");
}

TEST(YuvTableTest, EmptyTableStopsAndKeepsTheOldTables)
{
    System::IniFile good;
    good.loadMemory(std::string("[YUV2RGB]\r\n0=A,0,") + kBt601 + "\r\n[RGB2YUV]\r\n0=B,0," + kBt601Back + "\r\n");
    YUVformat::InitializeColorTable(good);
    System::IniFile onlyOne;
    onlyOne.loadMemory(std::string("[YUV2RGB]\r\n0=C,0,") + kBt601 + "\r\n");
    try {
        YUVformat::InitializeColorTable(onlyOne);
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("no yuv color setting"), std::string::npos);
    }
    // Still A and not C: the valid YUV2RGB section was not installed on its own when RGB2YUV
    // turned out empty.
    EXPECT_EQ(YUVformat::yuvToRgb().entries.at(0).name, u"A");
    EXPECT_EQ(YUVformat::rgbToYuv().entries.at(0).name, u"B");
}

TEST(YuvTableTest, BlocksMapVideoLevels)
{
    System::IniFile ini;
    ini.loadMemory(std::string("[YUV2RGB]\r\n0=A,0,") + kBt601 + "\r\n[RGB2YUV]\r\n0=B,0," + kBt601Back + "\r\n");
    const auto rgbTable = YUVformat::buildTable(YUVformat::Direction::kYuvToRgb, ini.getSection("YUV2RGB"));
    const auto yuvTable = YUVformat::buildTable(YUVformat::Direction::kRgbToYuv, ini.getSection("RGB2YUV"));
    // These references point into the local tables, which must outlive them.
    const auto& toRgb = rgbTable.entries[0];
    const auto& toYuv = yuvTable.entries[0];

    // Texels arrive as (Cb, Y, Cr).
    auto rgb = ImageConvert::yuvToRgb(toRgb.limited, {128 / 255.0f, 235 / 255.0f, 128 / 255.0f, 0.0f});
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(rgb[c], 1.0f, 1e-5f);
    // Alpha comes out as 1 although the texel carried 0.
    EXPECT_FLOAT_EQ(rgb[3], 1.0f);
    rgb = ImageConvert::yuvToRgb(toRgb.limited, {128 / 255.0f, 16 / 255.0f, 128 / 255.0f, 0.0f});
    EXPECT_NEAR(rgb[0], 0.0f, 1e-5f);
    rgb = ImageConvert::yuvToRgb(toRgb.full, {128 / 255.0f, 1.0f, 128 / 255.0f, 0.0f});
    EXPECT_NEAR(rgb[1], 1.0f, 1e-5f);
    // Pure red in full range: Cr at its top.
    rgb = ImageConvert::yuvToRgb(toRgb.full, {128 / 255.0f - 0.1687359f, 0.299f, (128 + 127.5f) / 255.0f, 0.0f});
    // With Y 0.299 and Cr 0.5 above its centre, red is 0.299 + 1.402 * 0.5 = 1.0. Green is 0.299 +
    // 0.058 - 0.357 = 0.
    EXPECT_NEAR(rgb[0], 1.0f, 0.01f);
    EXPECT_NEAR(rgb[1], 0.0f, 0.01f);

    auto yuv = ImageConvert::rgbToYuv(toYuv.limited, {1.0f, 1.0f, 1.0f, 1.0f});
    // The result is ordered Y, Cb, Cr, unlike the texels read above.
    EXPECT_NEAR(yuv[0], 235 / 255.0f, 1e-5f);
    EXPECT_NEAR(yuv[1], 128 / 255.0f, 1e-5f);
    EXPECT_NEAR(yuv[2], 128 / 255.0f, 1e-5f);
    // Luma starts at 16/255 in limited range; chroma is centred on 128/255, in full range too.
    EXPECT_FLOAT_EQ(toYuv.limited.offset[0], 0.0627451017f);
    EXPECT_FLOAT_EQ(toYuv.full.offset[1], 0.501960814f);

    // YC48 keeps 4096 for 1.0 behind a 16-bit signed normalised texture.
    yuv = ImageConvert::rgbToYuv(toYuv.yc48, {1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_NEAR(yuv[0] * 32767.0f, 4096.0f, 0.01f);
    // A YC48 texel has luma first, so with zero chroma blue equals luma.
    rgb = ImageConvert::yuvToRgb(toRgb.yc48, {4096.0f / 32767.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(rgb[2], 1.0f, 1e-5f);
}

TEST_F(ShippedTables, UploadAndReadBackOfYuvImagesRoundTrip)
{
    // A picture with colours, greys and a saturated edge, in both ranges and YC48.
    auto working = ImageBuffer::makeShared(PixelFormat::kRGBA16F, 7, 2);
    // The odd width leaves the last pixel without a partner in a YUY2 pair.
    const float colours[7][3] = {{0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0.25f, 0.75f},
        {0.2f, 0.2f, 0.2f}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 7; ++x)
            ImageConvert::writeTexel(working->row(y), PixelFormat::kRGBA16F, x,
                {colours[x][0], colours[x][1], colours[x][2], 1.0f});

    struct Case {
        int32_t format;
        int32_t fullRange;
        float tolerance;
    };
    for (const Case& c : {Case{PixelFormat::kYC48, 0, 0.002f}, Case{PixelFormat::kYUY2, 0, 0.03f},
             Case{PixelFormat::kYUY2, 1, 0.03f}}) {
        const auto& out = YUVformat::readBackBlock(c.format, u"BT.601", c.fullRange, 2);
        auto image = ImageConvert::fromWorking(*working, c.format, false, &out);
        ASSERT_EQ(image->format(), c.format);
        // Choice 1 is the first shipped entry, BT.601, matching the matrix named for the
        // read-back; a different one would shift the colours.
        auto back = ImageConvert::toWorking(*image, YUVformat::Choice{1, c.fullRange});
        for (int x = 0; x < 7; ++x) {
            // YUY2 shares chroma between the pixels of a pair: compare the first of each.
            if (c.format == PixelFormat::kYUY2 && x % 2)
                continue;
            // Reading the second row also catches a wrong row stride.
            const auto t = ImageConvert::readTexel(back->row(1), PixelFormat::kRGBA16F, x);
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(t[ch], colours[x][ch], c.tolerance) << c.format << " range " << c.fullRange << " x " << x;
            EXPECT_EQ(t[3], 1.0f);
        }
    }
    // Limited range keeps black at 16 and white at 235.
    auto image = ImageConvert::fromWorking(*working, PixelFormat::kYUY2, false,
        &YUVformat::readBackBlock(PixelFormat::kYUY2, u"", 0, 2));
    // Bytes 0 and 2 are the luma of the first two pixels, black and white; chroma lies between
    // them.
    EXPECT_EQ(image->row(0)[0], 16);
    EXPECT_EQ(image->row(0)[2], 235);
}

TEST_F(ShippedTables, ChoicesPickTheConfiguredEntry)
{
    // Shipped: BT.601 from 0, BT.709 from 720 lines, BT.2020 above every real height.
    EXPECT_EQ(&YUVformat::uploadBlock(PixelFormat::kYC48, {0, 0}, 1080), &YUVformat::yuvToRgb().entries[1].yc48);
    // Comparing addresses proves which entry and which block was chosen, even where two blocks
    // hold equal numbers.
    EXPECT_EQ(&YUVformat::uploadBlock(PixelFormat::kYUY2, {0, 1}, 480), &YUVformat::yuvToRgb().entries[0].full);
    // Number 3 picks index 2 although 480 lines are far below its threshold.
    EXPECT_EQ(&YUVformat::uploadBlock(PixelFormat::kYUY2, {3, 0}, 480), &YUVformat::yuvToRgb().entries[2].limited);
    EXPECT_EQ(&YUVformat::readBackBlock(PixelFormat::kYUY2, u"BT.2020", 1, 480),
        &YUVformat::rgbToYuv().entries[2].full);
    // A name not in the table falls back to the choice by height, and 720 lines give BT.709.
    EXPECT_EQ(&YUVformat::readBackBlock(PixelFormat::kYC48, u"unknown", 0, 720),
        &YUVformat::rgbToYuv().entries[1].yc48);
}
