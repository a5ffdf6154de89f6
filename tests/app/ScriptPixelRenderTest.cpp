// The GPU-side script functions through the real program: tarvok2-render draws a square
// whose スクリプト制御 reads and writes its pixels, and the log keeps what the script printed.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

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
