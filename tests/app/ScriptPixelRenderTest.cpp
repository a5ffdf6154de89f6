// The GPU-side script functions through the real program: tarvok2-render draws a square
// whose スクリプト制御 reads and writes its pixels, and the log keeps what the script printed.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ProjectText.h"
#include "app/RenderFixture.h"

using TestSupport::object;
using TestSupport::sceneHeader;

namespace {

class ScriptPixelRenderTest : public TestSupport::RenderFixture {};

TEST_F(ScriptPixelRenderTest, AScriptReadsAndWritesItsObjectsPixels)
{
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    // The green square is read, turned blue by a clear, and gets one red pixel at its centre.
    const std::string script = "debug_print('size '..table.concat({obj.getpixel()}, ' '))\\n"
                               "debug_print(table.concat({obj.getpixel(5, 5)}, ' '))\\n"
                               "obj.clearbuffer('object', 0x0000ff)\\n"
                               "obj.putpixel(20, 20, 0xff0000, 1)\\n"
                               "obj.pixeloption('get', 'object')\\n"
                               "debug_print(table.concat({obj.getpixel(0, 0)}, ' ')..' '..obj.getpixel(20, 20))\\n";
    render(sceneHeader(64, 64)
            + object(0, 0, 0, 0,
                {"図形\n図形の種類=四角形\nサイズ=40\n色=00ff00", "スクリプト制御\nスクリプト=" + script, "標準描画"}),
        0, 0);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_NE(log.find("size 40 40"), std::string::npos) << log;
    EXPECT_NE(log.find("65280 1"), std::string::npos) << log;
    EXPECT_NE(log.find("255 1 16711680"), std::string::npos) << log;

    const QImage image = frame(0);
    ASSERT_EQ(image.width(), 64);
    EXPECT_EQ(image.pixelColor(12 + 2, 12 + 2), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(12 + 20, 12 + 20), QColor(255, 0, 0));
}

} // namespace

namespace {

// The columns of the frame's row that hold ink.
std::vector<int> inkColumns(const QImage& image, int y)
{
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) > 128)
            columns.push_back(x);
    return columns;
}

} // namespace

TEST_F(ScriptPixelRenderTest, AnImageFileBecomesTheObjectImage)
{
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    QImage picture(12, 6, QImage::Format_RGBA8888);
    picture.fill(QColor(0, 0, 255));
    const std::string file = (run.root / "blue.png").string();
    ASSERT_TRUE(picture.save(QString::fromStdString(file)));
    const std::string script = "local done = obj.copybuffer('obj', 'image:" + file + "')\\n"
                               "debug_print(tostring(done)..' '..obj.w..' '..obj.h..' '..obj.getpixel(1, 1))\\n"
                               "debug_print(tostring(obj.copybuffer('frm', 'image:" + file + ".missing')))";
    render(sceneHeader(64, 64)
            + object(0, 0, 0, 0, {"図形\n図形の種類=四角形\nサイズ=40\n色=00ff00", "スクリプト制御\nスクリプト=" + script, "標準描画"}),
        0, 0);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_NE(log.find("true 12 6 255"), std::string::npos) << log;
    EXPECT_NE(log.find("] false"), std::string::npos) << log;
    const QImage image = frame(0);
    EXPECT_EQ(image.pixelColor(32, 32), QColor(0, 0, 255));
    EXPECT_EQ(qAlpha(image.pixel(32, 24)), 0);
}

TEST_F(ScriptPixelRenderTest, AScriptDrawsItsObjectItselfOrIntoItsDrawingTarget)
{
    // Drawn twice by the script, left and right, and not again where it stands.
    const std::string twice = "obj.draw(-20)\\nobj.draw(20, 0, 0, 1, 1)";
    // Drawn into a 64 x 16 buffer 10 pixels right, which then becomes the object.
    const std::string target = "obj.setoption('drawtarget', 'tempbuffer', 64, 16)\\nobj.draw(10)\\n"
                               "obj.copybuffer('obj', 'tmp')";
    render(sceneHeader(96, 64)
            + object(0, 0, 0, 0, {"図形\n図形の種類=四角形\nサイズ=8\n色=ffffff", "スクリプト制御\nスクリプト=" + twice, "標準描画\nY=-16"})
            + object(1, 1, 0, 0, {"図形\n図形の種類=四角形\nサイズ=8\n色=ffffff", "スクリプト制御\nスクリプト=" + target, "標準描画\nY=16"}),
        0, 0);
    const QImage image = frame(0);
    std::vector<int> expected;
    for (int x = 48 - 20 - 4; x < 48 - 20 + 4; ++x)
        expected.push_back(x);
    for (int x = 48 + 20 - 4; x < 48 + 20 + 4; ++x)
        expected.push_back(x);
    EXPECT_EQ(inkColumns(image, 32 - 16), expected);
    std::vector<int> moved;
    for (int x = 48 + 10 - 4; x < 48 + 10 + 4; ++x)
        moved.push_back(x);
    EXPECT_EQ(inkColumns(image, 32 + 16), moved);
}

// obj.drawpoly through the program, a 20-pixel red square in the middle of 160 x 96 (80, 48)
// per frame: 0 two textured triangles from six vertices of five numbers, three to a polygon;
// 1 a quad of four coloured corners at the alpha given second; 2 the image on a quad of
// twelve corner numbers and eight texture numbers at the alpha given 21st; 3 the same six
// vertices four to a polygon and 4 tables of unequal length, both refused with a script
// error, after which the square is drawn as usual; 5 a custom object with no image of its
// own drawing a green quad of coloured corners.
TEST_F(ScriptPixelRenderTest, PolygonsFromTablesAndNumbersDrawTheObjectOrColours)
{
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    const std::string script =
        "local v = {{-40, -20, 0, 0, 0}, {-10, -20, 0, 1, 0}, {-40, 10, 0, 0, 1}, "
        "{10, -20, 0, 1, 0}, {40, -20, 0, 1, 1}, {10, 10, 0, 0, 1}}\\n"
        "local f = obj.frame\\n"
        "if f == 0 then obj.drawpoly(v, 3)\\n"
        "elseif f == 1 then obj.drawpoly({{-40, -10, 0, 40, -10, 0, 40, 10, 0, -40, 10, 0, "
        "0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1}}, 0.5)\\n"
        "elseif f == 2 then obj.drawpoly(-40, -10, 0, 40, -10, 0, 40, 10, 0, -40, 10, 0, 0, 0, 20, 0, 20, 20, 0, 20, 0.5)\\n"
        "elseif f == 3 then obj.drawpoly(v)\\n"
        "else obj.drawpoly({{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}) end";
    writeTrustedScript("colours.obj2",
        "obj.drawpoly({{-60, -10, 0, 60, -10, 0, 60, 10, 0, -60, 10, 0, "
        "0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}})\r\n");
    render(sceneHeader(160, 96)
            + object(0, 0, 0, 4, {"図形\n図形の種類=四角形\nサイズ=20\n色=ff0000", "スクリプト制御\nスクリプト=" + script, "標準描画"})
            + object(1, 0, 5, 5, {"colours", "標準描画"}),
        0, 5);
    const QImage triangles = frame(0);
    EXPECT_EQ(triangles.pixelColor(45, 33), QColor(255, 0, 0)) << "the first triangle";
    EXPECT_EQ(triangles.pixelColor(95, 33), QColor(255, 0, 0)) << "the second triangle";
    EXPECT_EQ(qAlpha(triangles.pixel(65, 53)), 0) << "beyond the first triangle's long side";
    EXPECT_EQ(qAlpha(triangles.pixel(80, 48)), 0) << "the square is not drawn again";

    auto halfOf = [](const QImage& image, int x, int y, QColor colour) {
        const QColor c = image.pixelColor(x, y);
        return c.alpha() >= 120 && c.alpha() <= 136 && std::abs(c.red() - colour.red()) <= 2
            && std::abs(c.green() - colour.green()) <= 2 && std::abs(c.blue() - colour.blue()) <= 2;
    };
    EXPECT_TRUE(halfOf(frame(1), 50, 48, QColor(0, 0, 255)));
    EXPECT_TRUE(halfOf(frame(2), 50, 48, QColor(255, 0, 0)));
    EXPECT_EQ(qAlpha(frame(2).pixel(50, 36)), 0);

    for (int f : {3, 4}) {
        EXPECT_EQ(frame(f).pixelColor(80, 48), QColor(255, 0, 0)) << "frame " << f << ": drawn as usual";
        EXPECT_EQ(qAlpha(frame(f).pixel(45, 33)), 0) << "frame " << f;
    }
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_NE(log.find("invalid vertex num (6/4)"), std::string::npos) << log;
    EXPECT_NE(log.find("invalid number of argument"), std::string::npos) << log;

    EXPECT_EQ(frame(5).pixelColor(30, 48), QColor(0, 255, 0));
}

namespace {

// obj.getvalue at a time between two frames reads the object's placement there.
TEST_F(ScriptPixelRenderTest, APlacementAskedForBetweenFramesLiesBetweenThem)
{
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    // Half a frame at 30 frames a second after the start of an object of frames 0 to 10.
    const std::string script = "debug_print(string.format('between %.2f', obj.getvalue('x', 0.5 / 30)))";
    render(sceneHeader(64, 64)
            + object(0, 0, 0, 10,
                {"図形\n図形の種類=四角形\nサイズ=8", "スクリプト制御\nスクリプト=" + script, "標準描画\nX=0,100,直線移動,0"}),
        0, 0);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_NE(log.find("between 5.00"), std::string::npos) << log;
}

} // namespace

namespace {

// obj.load("framebuffer") takes the frame drawn so far: as it is when asked for a copy, else
// drawn opaque (alpha 1 wherever nothing has been drawn yet).
TEST_F(ScriptPixelRenderTest, TheFrameLoadedWithoutTheCopyFlagIsOpaque)
{
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    auto reader = [](const std::string& label, const std::string& load) {
        return "obj.load(" + load + ")\\n"
               "debug_print('" + label + " '..table.concat({obj.getpixel(0, 0)}, ' ')..' '"
               "..table.concat({obj.getpixel(32, 32)}, ' '))\\nobj.alpha = 0";
    };
    render(sceneHeader(64, 64)
            + object(0, 0, 0, 0, {"図形\n図形の種類=四角形\nサイズ=20\n色=00ff00", "標準描画"})
            + object(1, 1, 0, 0, {"図形\nサイズ=8", "スクリプト制御\nスクリプト=" + reader("plain", "'framebuffer'"), "標準描画"})
            + object(2, 2, 0, 0, {"図形\nサイズ=8", "スクリプト制御\nスクリプト=" + reader("kept", "'framebuffer', true"), "標準描画"}),
        0, 0);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_NE(log.find("plain 0 1 65280 1"), std::string::npos) << log;
    EXPECT_NE(log.find("kept 0 0 65280 1"), std::string::npos) << log;
}

} // namespace
