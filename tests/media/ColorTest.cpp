// Colour values: hexadecimal texts, bytes from floats and HSV.
#include <gtest/gtest.h>

#include <stdexcept>

#include "media/Color.h"
#include "media/RGB8.h"

using Media::Color;
using Media::RGB8;

// Six digits leave alpha at 1 and eight give it in the last pair. Each pair is divided by 255, so
// 80 becomes 128 / 255 = 0.50196. The wide parser also accepts blanks around the text.
TEST(ColorTest, HexTextsParse)
{
    auto c = Color::parseRGBA("ff8000");
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    EXPECT_NEAR(c[1], 0.50196f, 1e-5f);
    EXPECT_FLOAT_EQ(c[2], 0.0f);
    EXPECT_FLOAT_EQ(c[3], 1.0f);
    c = Color::parseRGBAWide(u"  ff800080 ");
    EXPECT_NEAR(c[3], 0.50196f, 1e-5f);

    // The casts choose the constructor that takes bytes; plain float arguments would be scaled
    // from 0..1 instead.
    RGB8 bytes(uint8_t(1), uint8_t(2), uint8_t(3));
    Color::parseRGBList(" ff8000", bytes);
    EXPECT_EQ(bytes, RGB8(uint8_t(255), uint8_t(128), uint8_t(0)));
    // Other lengths leave the bytes alone; the float parsers refuse them.
    Color::parseRGBListWide(u"abc", bytes);
    EXPECT_EQ(bytes, RGB8(uint8_t(255), uint8_t(128), uint8_t(0)));
    EXPECT_THROW(Color::parseRGBA("abc"), std::runtime_error);
    // A wide character counts as one, so this is seven characters, not a colour.
    EXPECT_THROW(Color::parseRGBAWide(u"ff80é00"), std::runtime_error);

    for (const char* empty : {"", "   "}) {
        EXPECT_THROW(Color::parseRGBA(empty), std::runtime_error) << '"' << empty << '"';
        EXPECT_THROW(Color::parseRGBList(empty, bytes), std::runtime_error);
    }
    try {
        Color::parseRGBA("12");
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "RGB argument is invalid.");
    }
    // Leading digits of a pair count; a pair without any fails.
    EXPECT_NEAR(Color::parseRGBA("8g0000")[0], 8 / 255.0f, 1e-6f);
    EXPECT_THROW(Color::parseRGBA("zz0000"), std::invalid_argument);
}

TEST(ColorTest, BytesFromFloatsRoundHalfAwayAndClamp)
{
    // 0.5 * 255 = 127.5 rounds up to 128, while 1.2 and -0.1 lie outside 0..1 and end at 255 and
    // 0.
    RGB8 c(0.5f, 1.2f, -0.1f);
    EXPECT_EQ(c.r, 128);
    EXPECT_EQ(c.g, 255);
    EXPECT_EQ(c.b, 0);
    EXPECT_EQ(c.toHexText(), "80ff00");
    // Each byte takes two digits, so 10 must be written as 0a for the text to keep its six
    // characters.
    EXPECT_EQ(RGB8(uint8_t(10), uint8_t(171), uint8_t(205)).toHexString(), u"0aabcd");
}

TEST(ColorTest, HsvConversions)
{
    struct Case {
        float r, g, b, h, s, v;
    };
    // Hue is a fraction of a full turn: blue at 240 degrees is 0.6667 and magenta at 300 is
    // 0.8333. Black and grey have no hue and expect 0, and black also expects saturation 0
    // although its maximum is zero.
    for (const Case& c : {Case{1, 0, 0, 0, 1, 1}, Case{0, 0, 0, 0, 0, 0}, Case{0, 0, 1, 0.6667f, 1, 1},
             Case{0.5f, 0.5f, 0.5f, 0, 0, 0.5f}, Case{1, 0, 1, 0.8333f, 1, 1}}) {
        auto hsv = Color::rgbToHsv(c.r, c.g, c.b);
        EXPECT_NEAR(hsv[0], c.h, 1e-4f);
        EXPECT_NEAR(hsv[1], c.s, 1e-6f);
        EXPECT_NEAR(hsv[2], c.v, 1e-6f);
        auto rgb = Color::hsvToRgb(hsv[0], hsv[1], hsv[2]);
        EXPECT_NEAR(rgb[0], c.r, 1e-5f);
        EXPECT_NEAR(rgb[1], c.g, 1e-5f);
        EXPECT_NEAR(rgb[2], c.b, 1e-5f);
        EXPECT_EQ(rgb[3], 1.0f);
    }
    // Hue wraps around the circle, so 1.0 equals 0.0 and -0.25 equals 0.75.
    EXPECT_EQ(Color::hsvToRgb(1.0f, 1, 1), Color::hsvToRgb(0.0f, 1, 1));
    auto a = Color::hsvToRgb(-0.25f, 0.5f, 1), b = Color::hsvToRgb(0.75f, 0.5f, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-6f);
}
