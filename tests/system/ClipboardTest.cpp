/*
 * Checks the conversion of a pixel buffer into a DIB block and the text round trip through the
 * clipboard, including reads and writes that must fail. The block tests call makeDib alone and
 * compare its bytes with the source through two little-endian readers. The clipboard tests work on
 * shared state, so each read follows a write made in the same test. Log lines are collected where
 * a failure has to be either silent or shown.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "system/Clipboard.h"
#include "system/Log.h"

using System::Clipboard;

namespace {

// Starts at the highest byte and shifts it up, so the bytes 28 00 00 00 give 40. The cast to
// uint8_t keeps a byte above 0x7F from spreading its sign into the upper bits.
uint32_t word(const std::string& block, size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(block[offset + static_cast<size_t>(i)]);
    return value;
}

uint16_t half(const std::string& block, size_t offset)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(block[offset]) | (static_cast<uint8_t>(block[offset + 1]) << 8));
}

// Two rows of three pixels; every byte distinct so misplaced bytes show. Pitch 16: four
// bytes of slack after each row that must not reach the block.
std::vector<uint8_t> pixels()
{
    // The pixel bytes are 0 to 11 and 100 to 111, so the fill value 0xEE (238) cannot be mistaken
    // for one of them.
    std::vector<uint8_t> data(32, 0xEE);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 12; ++i)
            data[static_cast<size_t>(y * 16 + i)] = static_cast<uint8_t>(y * 100 + i);
    return data;
}

// The sink holds a pointer to this object, so it must not be moved and has to clear the sink
// before its lines go. Lines are appended without a lock: a test that logs from another thread
// joins it before reading them.
struct LogCapture {
    LogCapture()
    {
        System::Log::setSink([this](const System::Log::Type&, const char*, const char* text) { lines.push_back(text); });
    }
    ~LogCapture() { System::Log::setSink({}); }
    std::vector<std::string> lines;
};

} // namespace

TEST(ClipboardDib, HeaderAndBottomUpRowsForBothPixelFormats)
{
    const std::vector<uint8_t> data = pixels();
    const struct {
        int32_t format;
        uint16_t bits;
        size_t pixelBytes;
    } cases[] = {{87, 32, 4}, {88, 24, 3}};
    for (const auto& c : cases) {
        const std::string block = Clipboard::makeDib({3, 2, c.format, data.data(), 16});
        // Three pixels of 4 bytes fill 12 bytes; three of 3 bytes take 9 and are padded to 12, the
        // next multiple of four. The size is asserted first because the readers index the block
        // unchecked.
        ASSERT_EQ(block.size(), 40u + 2 * 12) << c.format; // both formats: 12-byte rows
        EXPECT_EQ(word(block, 0), 40u);
        EXPECT_EQ(word(block, 4), 3u);
        EXPECT_EQ(word(block, 8), 2u); // positive: bottom-up
        EXPECT_EQ(half(block, 12), 1);
        EXPECT_EQ(half(block, 14), c.bits);
        EXPECT_EQ(word(block, 16), 0u);
        EXPECT_EQ(word(block, 20), 24u);
        for (size_t offset = 24; offset < 40; offset += 4)
            EXPECT_EQ(word(block, offset), 0u);
        for (int row = 0; row < 2; ++row) {
            // The block's row 0 is the source's row 1, so its first pixel byte is 100. The source
            // steps 4 bytes per pixel for both formats; with 3 output bytes the fourth is dropped.
            const int sourceRow = 1 - row;
            for (size_t x = 0; x < 3; ++x)
                for (size_t b = 0; b < c.pixelBytes; ++b)
                    EXPECT_EQ(static_cast<uint8_t>(block[40 + row * 12 + x * c.pixelBytes + b]),
                        data[static_cast<size_t>(sourceRow * 16) + x * 4 + b]) << c.format << " row " << row;
            // Covers bytes 9 to 11 of a 24-bit row and runs zero times for a 32-bit one.
            for (size_t pad = 3 * c.pixelBytes; pad < 12; ++pad)
                EXPECT_EQ(block[40 + row * 12 + pad], '\0');
        }
    }
}

TEST(ClipboardDib, RejectsImagesItCannotConvert)
{
    const std::vector<uint8_t> data = pixels();
    // Each entry spoils one field of a convertible image: no width, another format, no pixels, and
    // a pitch of 8 where three pixels need 12 bytes.
    const Clipboard::Image bad[] = {
        {0, 2, 87, data.data(), 16},
        {3, 2, 28, data.data(), 16},
        {3, 2, 87, nullptr, 16},
        {3, 2, 87, data.data(), 8},
    };
    for (const Clipboard::Image& image : bad)
        EXPECT_THROW(Clipboard::makeDib(image), std::runtime_error);
}

TEST(ClipboardTest, TextRoundTripAndImageIsNotText)
{
    EXPECT_TRUE(Clipboard::setText(u"クリップ\nboard"));
    std::u16string text;
    EXPECT_TRUE(Clipboard::getText(text));
    EXPECT_EQ(text, u"クリップ\nboard");

    // An empty text is still a text: reading it succeeds and must replace the old value.
    EXPECT_TRUE(Clipboard::setText(u""));
    text = u"old";
    EXPECT_TRUE(Clipboard::getText(text));
    EXPECT_EQ(text, u"");

    const std::vector<uint8_t> data = pixels();
    ASSERT_TRUE(Clipboard::setImage({3, 2, 87, data.data(), 16}));

    // Capturing starts after the image is set, so only the read is judged. Finding no text is an
    // ordinary answer: false, the string untouched and nothing logged.
    LogCapture log;
    text = u"unchanged";
    EXPECT_FALSE(Clipboard::getText(text));
    EXPECT_EQ(text, u"unchanged");
    EXPECT_TRUE(log.lines.empty());
}

TEST(ClipboardTest, WritingOffTheMainThreadShowsTheErrorAndFails)
{
    LogCapture log;
    bool result = true;
    // The join orders the worker's writes to result and the log before the reads below.
    std::thread([&] { result = Clipboard::setText(u"x"); }).join();
    EXPECT_FALSE(result);
    bool shown = false;
    for (const std::string& line : log.lines)
        shown = shown || (line.find("show exception dialog.") == 0 && line.find("OpenClipboard") != std::string::npos);
    EXPECT_TRUE(shown);
}
