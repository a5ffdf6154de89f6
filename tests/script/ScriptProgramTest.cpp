// Scripts in the real program: a project whose object carries the script-control filter,
// rendered by tarvok2-render, logs what its script prints and is drawn where it moved it.
#include <gtest/gtest.h>

#include "app/ProjectText.h"
#include "app/RenderFixture.h"

namespace {

class ScriptProgramTest : public TestSupport::RenderFixture {};

// The figure's centre of mass along x, in pixels.
double inkX(const QImage& image)
{
    double mass = 0, sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double a = qAlpha(image.pixel(x, y)) / 255.0;
            mass += a;
            sum += a * x;
        }
    return mass > 0 ? sum / mass : -1;
}

} // namespace

TEST_F(ScriptProgramTest, ScriptControlMovesTheObjectAndLogs)
{
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    const std::string script = "debug_print('run '..obj.frame..' '..type(io)..' '..rand(1,6,-5,10))\\nobj.ox = 20";
    render(TestSupport::sceneHeader(64, 64)
            + TestSupport::object(0, 0, 0, 9, {"図形\nサイズ=10", "標準描画", "スクリプト制御\nスクリプト=" + script}),
        2, 2);
    const QImage image = frame(2);
    EXPECT_NEAR(inkX(image), 32 + 20 - 0.5, 1.0);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_NE(log.find("run 2 nil 4"), std::string::npos) << log;
}

TEST_F(ScriptProgramTest, InstallationScriptsAreEffectsOfTheProgram)
{
    render(TestSupport::sceneHeader(64, 64)
            + TestSupport::object(0, 0, 0, 9, {"図形\nサイズ=10", "標準描画", "点滅\n間隔=1"}),
        0, 1);
    EXPECT_NEAR(inkX(frame(0)), 32 - 0.5, 1.0);
    EXPECT_EQ(inkX(frame(1)), -1); // hidden on odd frames
}
