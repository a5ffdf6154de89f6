// The text input through the real program: tarvok2-render opens a project with a text
// object drawn by the standard drawing, and the frame shows the text where its alignment
// puts it on the object's position.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ProgramRun.h"
#include "app/ProjectText.h"
#include "app/TextPicture.h"
#include "media/Direct2DService.h"
#include "media/TextDraw.h"
#include "platform/draw/Canvas.h"

namespace fs = std::filesystem;
using TestSupport::ProgramRun;

namespace {

constexpr int kSide = 200; // the object's position (0, 0) is the frame's centre (100, 100)
const char16_t* const kFamily = u"Noto Sans CJK JP";

struct Ink {
    double x = 0, y = 0, mass = 0;
};

// Alpha-weighted centre of the ink, pixel centres at +0.5.
Ink inkOf(const std::vector<float>& alpha, int width, int height)
{
    Ink ink;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double a = alpha[size_t(y) * width + x];
            ink.x += a * (x + 0.5);
            ink.y += a * (y + 0.5);
            ink.mass += a;
        }
    if (ink.mass > 0) {
        ink.x /= ink.mass;
        ink.y /= ink.mass;
    }
    return ink;
}

class TextRenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Media::Direct2DService::acquire(); }
    static void TearDownTestSuite() { Media::Direct2DService::release(); }

    // Frame 0 of a scene holding one text object of three frames: the text effect's own
    // lines, then the standard drawing's.
    QImage renderImage(const std::string& textLines, const std::string& outputLines = "")
    {
        const std::string text = "[project]\nversion=2001900\n[scene.0]\nscene=0\nvideo.width=" + std::to_string(kSide)
            + "\nvideo.height=" + std::to_string(kSide)
            + "\nvideo.rate=30\nvideo.scale=1\naudio.rate=48000\n[0]\nlayer=0\nframe=0,2\n[0.0]\neffect.name=テキスト\n"
            + textLines + "[0.1]\neffect.name=標準描画\n" + outputLines;
        const fs::path project = run.root / "text.tvp2";
        run.writeFile(project, text);
        const QString out = QString::fromStdString((run.root / "out").string());
        run.startTool(TARVOK2_RENDER_BINARY, {QString::fromStdString(project.string()), out, "--frames", "0-0"});
        EXPECT_TRUE(run.waitForExit(60000)) << run.standardError();
        EXPECT_EQ(run.exitCode(), 0) << run.standardError();
        const QImage image = QImage(QString::fromStdString((run.root / "out" / "frame_000000.png").string()))
                                 .convertToFormat(QImage::Format_RGBA64);
        EXPECT_EQ(image.width(), kSide);
        EXPECT_EQ(image.height(), kSide);
        return image;
    }

    // Frame 0 of a scene holding one text object, as alpha values.
    std::vector<float> renderAlpha(const std::string& alignment, const std::string& content = "ABC")
    {
        const QImage image = renderImage("サイズ=40.00\nフォント=Noto Sans CJK JP\n文字揃え=" + alignment
            + "\nテキスト=" + content + "\n");
        std::vector<float> alpha(size_t(kSide) * kSide, 0.0f);
        for (int y = 0; y < std::min(image.height(), kSide); ++y) {
            const auto* row = reinterpret_cast<const uint16_t*>(image.constScanLine(y));
            for (int x = 0; x < std::min(image.width(), kSide); ++x)
                alpha[size_t(y) * kSide + x] = float(row[x * 4 + 3]) / 65535.0f;
        }
        return alpha;
    }

    // The text's own picture, drawn alone, as alpha values.
    static std::vector<float> pictureAlpha(int& width, int& height)
    {
        Media::TextDraw::Parameters p;
        p.text = u"ABC";
        p.font = kFamily;
        p.size = 40.0f;
        p.roundEdges = true;
        const Platform::Canvas canvas = TestSupport::textPicture(p);
        width = canvas.width();
        height = canvas.height();
        std::vector<float> alpha(size_t(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                alpha[size_t(y) * width + x] = canvas.pixel(x, y).a;
        return alpha;
    }

    // A test font of colour glyphs, in the installation's fonts folder.
    void installColourGlyphFont(const char* file = "TarvokSvgGlyphs.ttf")
    {
        fs::create_directories(run.root / "fonts");
        fs::copy_file(fs::path(TARVOK2_TEST_DATA) / "fonts" / file, run.root / "fonts" / file);
    }

    ProgramRun run;
};

TEST_F(TextRenderTest, AlignmentPlacesTheTextOnTheObjectsPosition)
{
    int width = 0, height = 0;
    const std::vector<float> picture = pictureAlpha(width, height);
    const Ink own = inkOf(picture, width, height);
    ASSERT_GT(own.mass, 50.0);

    // 左寄せ[上]: the picture's top-left corner on the position, pixel for pixel.
    const std::vector<float> topLeft = renderAlpha("左寄せ[上]");
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int px = x - kSide / 2, py = y - kSide / 2;
            const bool inside = px >= 0 && py >= 0 && px < width && py < height;
            const float expected = inside ? picture[size_t(py) * width + px] : 0.0f;
            ASSERT_NEAR(topLeft[size_t(y) * kSide + x], expected, 2.0f / 255) << x << "," << y;
        }

    // 中央揃え[中]: the picture's centre on the position; the ink keeps its place in it.
    const Ink centred = inkOf(renderAlpha("中央揃え[中]"), kSide, kSide);
    EXPECT_NEAR(centred.mass, own.mass, own.mass * 0.01);
    EXPECT_NEAR(centred.x, kSide / 2 - width / 2.0 + own.x, 0.1);
    EXPECT_NEAR(centred.y, kSide / 2 - height / 2.0 + own.y, 0.1);
}

// A block prints what its script passes to mes, in place of the block.
TEST_F(TextRenderTest, AScriptBlockPrintsInPlaceOfItself)
{
    const Ink printed = inkOf(renderAlpha("左寄せ[上]", "A1B"), kSide, kSide);
    const Ink blocked = inkOf(renderAlpha("左寄せ[上]", "A<?=OR(1,0)?>B"), kSide, kSide);
    EXPECT_GT(printed.mass, 50.0);
    EXPECT_NEAR(blocked.mass, printed.mass, 0.01);
    EXPECT_NEAR(blocked.x, printed.x, 0.01);
}

// Bytes that are no UTF-8, in the project's text and in a string its script block prints,
// draw as the replacement character U+FFFD, one for the byte 0xFF alone.
TEST_F(TextRenderTest, ABrokenByteDrawsAsTheReplacementCharacter)
{
    const std::vector<float> replaced = renderAlpha("左寄せ[上]", "A\xEF\xBF\xBD" "B");
    const std::vector<float> plain = renderAlpha("左寄せ[上]", "AB");
    EXPECT_GT(inkOf(replaced, kSide, kSide).mass, inkOf(plain, kSide, kSide).mass + 20.0);
    for (const char* text : {"A\xFF" "B", "A<?mes(\"\\255\")?>B"}) {
        const std::vector<float> drawn = renderAlpha("左寄せ[上]", text);
        float worst = 0.0f;
        for (size_t i = 0; i < drawn.size(); ++i)
            worst = std::max(worst, std::abs(drawn[i] - replaced[i]));
        EXPECT_LE(worst, 1.0f / 255) << text;
    }
}

// A colour emoji keeps its own colours, with the edge decoration on as well: the face
// comes from the colour emoji font, as the text's own font has no such character.
TEST_F(TextRenderTest, AnEmojiDrawsInItsOwnColoursWithAnEdge)
{
    const QImage image = renderImage("サイズ=80.00\nフォント=Noto Sans CJK JP\n文字装飾=縁取り文字\n文字揃え=中央揃え[中]\n"
                                     "テキスト=A\U0001F600\n");
    int yellow = 0, inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const float r = row[x * 4] / 65535.0f, g = row[x * 4 + 1] / 65535.0f, b = row[x * 4 + 2] / 65535.0f;
            const float a = row[x * 4 + 3] / 65535.0f;
            inked += a > 0.5f;
            yellow += a > 0.9f && r > 0.8f && g > 0.55f && b < 0.4f;
        }
    }
    // The grinning face is a yellow disc some 70 pixels wide; the "A" beside it stays white.
    EXPECT_GT(yellow, 1500) << "of " << inked << " inked pixels";
}

// Opaque pixels of an image by colour: pure colours, and all others (edges, shadows and
// strike lines are black or white; anti-aliased rims are few).
enum ColourKind { Green, Red, Magenta, Cyan, Yellow, Blue, Other, ColourKinds };
struct ColourCount {
    int count[ColourKinds] = {};
    double sumX[ColourKinds] = {};
    double meanX(ColourKind kind) const { return count[kind] > 0 ? sumX[kind] / count[kind] : 0.0; }
};

ColourCount countColours(const QImage& image)
{
    ColourCount counted;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            auto on = [&](int i) { return row[x * 4 + i] > 0.9 * 65535; };
            auto off = [&](int i) { return row[x * 4 + i] < 0.1 * 65535; };
            if (row[x * 4 + 3] < 0.5 * 65535)
                continue;
            const ColourKind kind = on(0) && on(1) ? (off(2) ? Yellow : Other)
                : on(0) && off(1)                  ? (on(2) ? Magenta : off(2) ? Red : Other)
                : off(0) && on(1)                  ? (on(2) ? Cyan : off(2) ? Green : Other)
                : off(0) && off(1) && on(2)        ? Blue
                                                   : Other;
            ++counted.count[kind];
            counted.sumX[kind] += x;
        }
    }
    return counted;
}

// A text object in the test font of colour glyphs.
std::string colourGlyphText(const char* decoration, const char* text)
{
    return std::string("サイズ=60.00\nフォント=Tarvok Svg Glyphs\n文字装飾=") + decoration
        + "\n文字揃え=中央揃え[中]\nテキスト=" + text + "\n";
}

// Glyphs whose colours are SVG documents draw in their own colours through every
// decoration, and only the glyph's own element of a document shared by several glyphs:
// C is green (palette entry 0) and red, E (a compressed document) magenta, F the text
// colour where its document paints the context colour. No edge, shadow or strike line
// touches them, and D, which shares C's document, never shows.
TEST_F(TextRenderTest, SvgColourGlyphsDrawInTheirOwnColours)
{
    installColourGlyphFont();
    struct Case {
        const char* decoration;
        const char* text;
    };
    for (const Case& c : {Case{"縁取り文字", "<s,,S>CE<#00ffff>F"}, Case{"影付き文字", "CE<#00ffff>F"}}) {
        SCOPED_TRACE(c.decoration);
        const ColourCount counted = countColours(renderImage(colourGlyphText(c.decoration, c.text)));
        const int* count = counted.count;
        // Each half of C is 18 x 42 pixels, E and F 36 x 42.
        EXPECT_GT(count[Green], 600);
        EXPECT_GT(count[Red], 600);
        EXPECT_GT(count[Magenta], 1200);
        EXPECT_GT(count[Cyan], 1200);
        EXPECT_EQ(count[Yellow], 0);
        EXPECT_EQ(count[Blue], 0);
        EXPECT_LT(count[Other], 150);
        EXPECT_LT(counted.meanX(Green), counted.meanX(Red));
    }
}

// JPEG and TIFF pictures of a glyph (sbix) draw as the PNG ones do, with no edge: G a green
// and H a magenta 36 x 42 square at size 60.
TEST_F(TextRenderTest, JpegAndTiffGlyphPicturesDraw)
{
    installColourGlyphFont();
    const ColourCount counted = countColours(renderImage(colourGlyphText("縁取り文字", "GH")));
    EXPECT_GT(counted.count[Green], 1300);
    EXPECT_GT(counted.count[Magenta], 1300);
    EXPECT_LT(counted.count[Other], 150);
    EXPECT_LT(counted.meanX(Green), counted.meanX(Magenta));
}

// A glyph bitmap of premultiplied BGRA pixels (decoded by FreeType) draws as stored: B is a
// 40 x 40 red square whose outer 6 pixels are half transparent. Its soft rim keeps the pure
// red of the inside; taken as unpremultiplied it would darken to half red.
TEST_F(TextRenderTest, PremultipliedGlyphBitmapsKeepTheirColourToTheEdge)
{
    installColourGlyphFont("TarvokBitmapGlyphs.ttf");
    const QImage image = renderImage("サイズ=60.00\nフォント=Tarvok Bitmap Glyphs\n文字装飾=縁取り文字\n"
                                     "文字揃え=中央揃え[中]\nテキスト=B\n");
    int rim = 0, inside = 0, dark = 0, other = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const float r = row[x * 4] / 65535.0f, g = row[x * 4 + 1] / 65535.0f, b = row[x * 4 + 2] / 65535.0f;
            const float a = row[x * 4 + 3] / 65535.0f;
            if (a < 0.2f)
                continue;
            const bool red = r > 0.9f && g < 0.1f && b < 0.1f;
            rim += red && a > 0.4f && a < 0.6f;
            inside += red && a > 0.95f;
            dark += r < 0.75f && g < 0.1f && b < 0.1f;
            other += !red;
        }
    }
    // The rim is 1600 - 28 x 28 = 816 pixels, the inside 784 (a pixel fewer each way where
    // the square lies between pixels); no edge is drawn around it.
    EXPECT_GT(rim, 500);
    EXPECT_GT(inside, 600);
    EXPECT_EQ(dark, 0);
    EXPECT_LT(other, 20);
}

// Characters along the object's path take the placement at the fractional frame of their
// place in the text: eight squares on a three-frame object stand evenly spaced along the
// line it moves on, not in two piles at whole frames.
TEST_F(TextRenderTest, CharactersAlongThePathSpreadOverFractionalFrames)
{
    const QImage image = renderImage("サイズ=10.00\nフォント=Noto Sans CJK JP\n文字揃え=中央揃え[中]\n"
                                     "テキスト=■■■■■■■■\n文字毎に個別オブジェクト=1\n移動座標上に表示=1\n",
        "X=-80.00,80.00,直線移動,0\n");
    // The columns holding ink, grouped into runs separated by empty columns.
    std::vector<double> centres;
    int runStart = -1;
    for (int x = 0; x <= image.width(); ++x) {
        bool ink = false;
        for (int y = 0; x < image.width() && y < image.height() && !ink; ++y)
            ink = reinterpret_cast<const uint16_t*>(image.constScanLine(y))[x * 4 + 3] > 32768;
        if (ink && runStart < 0)
            runStart = x;
        if (!ink && runStart >= 0) {
            centres.push_back((runStart + x - 1) / 2.0);
            runStart = -1;
        }
    }
    ASSERT_EQ(centres.size(), 8u);
    // Square k starts at k/8 of the text, so at frame 2k/8: X = -80 + 20k.
    for (size_t k = 1; k < centres.size(); ++k)
        EXPECT_NEAR(centres[k] - centres[k - 1], 20.0, 2.0) << k;
}

} // namespace

// A text's script blocks, display speed, characters as objects and scrolling, at frame 15 of
// one project (one frame is 1/30 s). Each text on the left stands beside the plain text it
// must match, one row (64 px) below it:
// - blocks print what mes prints, "=" prints the value; two equal blocks both show the first
//   block's output; a block that fails prints nothing and leaves a warning;
// - 表示速度 10 on an object from frame 1: after 14/30 s the first five characters show;
// - 文字毎に個別オブジェクト with that speed and a 0.1 s フェード, from frame 11: every character's
//   time starts when it appears, so the first shows whole, the second (since 1/30 s) at a
//   third, the others not yet;
// - 自動スクロール half way through a 30-frame object: the lower half of the picture, moved
//   up by half its height.
TEST_F(TextRenderTest, ScriptBlocksSpeedCharactersAndScrollingFollowTheTime)
{
    constexpr int kWidth = 800, kRow = 64;
    const std::string style = "サイズ=30\nフォント=Noto Sans CJK JP\n文字揃え=左寄せ[上]\n";
    int layer = 0;
    std::string project = "[project]\nversion=2001900\n[scene.0]\nscene=0\nvideo.width=800\nvideo.height=640\n"
                          "video.rate=30\nvideo.scale=1\naudio.rate=48000\n";
    // A text on the next layer with its top-left corner at (x, y) of the frame.
    auto add = [&](int start, int end, const std::string& lines, int x, int y, const std::string& filter = "") {
        std::vector<std::string> effects{"テキスト\n" + style + lines};
        if (!filter.empty())
            effects.push_back(filter);
        effects.push_back("標準描画\nX=" + std::to_string(x - kWidth / 2) + "\nY=" + std::to_string(y - 320));
        project += TestSupport::object(layer, layer, start, end, effects);
        ++layer;
    };
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"A<?=1+2?>B<?mes('x')?><?=1+2?>", "A3Bx3"},
        {"<?c=(c or 0)+1 mes(c)?>|<?c=(c or 0)+1 mes(c)?>", "1|1"},
        {"<?error('boom')?>Z", "Z"},
    };
    for (size_t i = 0; i < pairs.size(); ++i) {
        add(0, 29, "テキスト=" + pairs[i].first, 10, int(i) * 2 * kRow);
        add(0, 29, "テキスト=" + pairs[i].second, 10, int(i) * 2 * kRow + kRow);
    }
    add(1, 59, "表示速度=10\nテキスト=AAAAAAAAAA", 10, 6 * kRow);
    add(0, 59, "テキスト=AAAAA", 10, 7 * kRow);
    add(11, 59, "表示速度=10\n文字毎に個別オブジェクト=1\nテキスト=AAAA", 10, 8 * kRow, "フェード\nイン=0.1\nアウト=0");
    add(0, 59, "テキスト=A", 10, 9 * kRow);
    add(0, 29, "自動スクロール=1\nテキスト=AB\\nCD\\nEF", 410, 0);
    add(0, 59, "テキスト=AB\\nCD\\nEF", 610, 0);

    const fs::path path = run.root / "texts.tvp2";
    run.writeFile(path, project);
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    run.startTool(TARVOK2_RENDER_BINARY, {QString::fromStdString(path.string()),
                                             QString::fromStdString((run.root / "out").string()), "--frames", "15-15"});
    ASSERT_TRUE(run.waitForExit(120000)) << run.standardError();
    ASSERT_EQ(run.exitCode(), 0) << run.standardError();
    const QImage image = QImage(QString::fromStdString((run.root / "out" / "frame_000015.png").string()))
                             .convertToFormat(QImage::Format_RGBA64);
    ASSERT_EQ(image.width(), kWidth);
    auto alpha = [&](int x, int y) {
        return x < 0 || y < 0 || x >= image.width() || y >= image.height()
            ? 0.0f
            : float(reinterpret_cast<const uint16_t*>(image.constScanLine(y))[x * 4 + 3]) / 65535.0f;
    };
    // The ink of a row of the left half.
    auto rowMass = [&](int row) {
        double mass = 0;
        for (int y = row * kRow; y < (row + 1) * kRow; ++y)
            for (int x = 0; x < kWidth / 2; ++x)
                mass += alpha(x, y);
        return mass;
    };

    for (int row : {0, 2, 4, 6}) {
        SCOPED_TRACE(row);
        EXPECT_GT(rowMass(row + 1), 50.0);
        float worst = 0.0f;
        for (int y = row * kRow; y < (row + 1) * kRow; ++y)
            for (int x = 0; x < kWidth / 2; ++x)
                worst = std::max(worst, std::abs(alpha(x, y) - alpha(x, y + kRow)));
        EXPECT_LE(worst, 1.0f / 255);
    }
    EXPECT_NE(run.allLogText(run.dataFolder() / "Log")
                  .find("[Effect::TextInput::expandScript] script exception: [string \"error('boom')\"]:1: boom"),
        std::string::npos);
    EXPECT_NEAR(rowMass(8), rowMass(9) * 4 / 3, rowMass(9) * 0.02);

    // The scrolled text is the picture's rows from w = round(H x 15 / 30) down, at its top.
    Media::TextDraw::Parameters p;
    p.text = u"AB\nCD\nEF";
    p.font = kFamily;
    p.size = 30.0f;
    p.roundEdges = true;
    const int gone = int(std::lround(TestSupport::textPicture(p).height() * 0.5));
    ASSERT_GT(gone, 40);
    float worst = 0.0f, kept = 0.0f;
    for (int y = 0; y < 200; ++y)
        for (int x = 400; x < 600; ++x) {
            worst = std::max(worst, std::abs(alpha(x, y) - alpha(x + 200, y + gone)));
            kept += alpha(x, y);
        }
    EXPECT_LE(worst, 1.0f / 255);
    EXPECT_GT(kept, 50.0f);
}
