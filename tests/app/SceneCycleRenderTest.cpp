// Scenes that show each other in a cycle, through the real program: tarvok2-render must end,
// drawing every level once and the level that repeats a scene already being drawn as nothing.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <regex>
#include <string>

#include "app/ProjectText.h"
#include "app/RenderFixture.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

std::string scene(int id)
{
    return "[scene." + std::to_string(id) + "]\nscene=" + std::to_string(id) + "\nvideo.width=" + std::to_string(kWidth)
        + "\nvideo.height=" + std::to_string(kHeight) + "\nvideo.rate=30\nvideo.scale=1\naudio.rate=48000\n";
}

// An object of a scene over frames 0 to 29.
std::string object(int index, int sceneId, int layer, const std::vector<std::string>& effects)
{
    std::string text = TestSupport::object(index, layer, 0, 29, effects);
    return text.insert(text.find('\n') + 1, "scene=" + std::to_string(sceneId) + "\n");
}

// A dot of the colour, 16 pixels left (dx -16) or right of the scene's centre.
std::string dot(int index, int sceneId, int dx, const std::string& colour)
{
    return object(index, sceneId, 0,
        {"図形\n図形の種類=四角形\nサイズ=8\n色=" + colour, "標準描画\nX=" + std::to_string(dx)});
}

// A scene input 16 pixels below the centre (dy 16) or at it.
std::string shows(int index, int sceneId, int shown, int dy)
{
    return object(index, sceneId, 1, {"シーン\nシーン=" + std::to_string(shown), "標準描画\nY=" + std::to_string(dy)});
}

class SceneCycleRenderTest : public TestSupport::RenderFixture {
protected:
    void SetUp() override { run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=1\r\n"); }

    // The frames of a project whose current scene 0 shows scene 1, with their sound; the
    // render is given far more than it needs, so only a hang fails it.
    void renderCycle(const std::string& objects)
    {
        render("[project]\nversion=2001900\ndisplay.scene=0\n" + scene(0) + scene(1) + scene(2) + objects
                + shows(0, 0, 1, 0),
            0, 2, true, 20000);
    }
    void expectColour(int index, int x, int y, QColor expected)
    {
        const QColor c = frame(index).pixelColor(x, y);
        EXPECT_EQ(c.rgba(), expected.rgba()) << "frame " << index << " (" << x << ", " << y << ") "
                                             << c.name(QColor::HexArgb).toStdString();
    }
    void expectOneLevelRefused()
    {
        const std::string log = run.allLogText(run.dataFolder() / "Log");
        EXPECT_TRUE(std::regex_search(log, std::regex(R"(\[WARN\] \[[^\]]*\] recursive scene\. index=1 )"))) << log;
    }
};

TEST_F(SceneCycleRenderTest, ACycleThroughAnotherSceneDrawsTheRepeatedLevelAsNothing)
{
    // 0 shows 1 (red dot), 1 shows 2 (green dot), 2 shows 1 again 16 pixels lower.
    renderCycle(dot(1, 1, -16, "ff0000") + shows(2, 1, 2, 0) + dot(3, 2, 16, "00ff00") + shows(4, 2, 1, 16));
    for (int n = 0; n <= 2; ++n) {
        expectColour(n, 16, 24, Qt::red);
        expectColour(n, 48, 24, Qt::green);
        expectColour(n, 16, 40, Qt::transparent);
        expectColour(n, 48, 40, Qt::transparent);
    }
    expectOneLevelRefused();
}

TEST_F(SceneCycleRenderTest, ASceneShowingItselfInsideAnotherDrawsItOnce)
{
    // 0 shows 1 (red dot), 1 shows itself 16 pixels lower.
    renderCycle(dot(1, 1, -16, "ff0000") + shows(2, 1, 1, 16));
    for (int n = 0; n <= 2; ++n) {
        expectColour(n, 16, 24, Qt::red);
        expectColour(n, 16, 40, Qt::transparent);
    }
    expectOneLevelRefused();
}

} // namespace
