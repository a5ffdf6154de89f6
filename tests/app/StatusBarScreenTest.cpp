// The status bar of the main window as the real program paints it on an X server: the user's
// display format with its braced names filled in (times as time codes past 24 hours, the
// frame rate and the sampling rate as short numbers), an unknown name left empty and logged,
// and braces that name nothing kept as they are.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/PaintedRun.h"
#include "app/ProjectText.h"

namespace {

using namespace TestSupport;

TEST(StatusBarScreen, TheFooterFillsTheNamesOfItsDisplayFormat)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return;
    // A scene 90000 seconds long at 12.5 frames a second (its last object ends at frame
    // 1124999), its cursor at frame 45, sound at 44.1 kHz.
    std::string project = sceneHeader(320, 180, 25, 2, 44100) + "cursor.frame=45\n"
        + object(0, 0, 0, 1124999, {"図形", "標準描画"});
    PaintedRun program(server.display, project, {}, [](ProgramRun& run) {
        run.writeFile(run.dataFolder() / "style.conf",
            "[Format]\r\nFooterLeft=<{ProjectName}|{CurrentTime}|{Foo}|{Scene{CurrentFrame}|{TotalFrame}|{}>\r\n"
            "FooterRight=<{TotalTime} {FrameRate} {SamplingRate} {Resolution}>\r\n");
    });
    ASSERT_TRUE(program.started) << program.run.standardError();

    std::optional<Painted> left, right;
    for (const Painted& p : program.painted()) {
        if (p.text.starts_with("<p|"))
            left = p;
        if (p.text.starts_with("<") && p.text.ends_with("x180>"))
            right = p;
    }
    ASSERT_TRUE(left) << "no footer text on the left";
    ASSERT_TRUE(right) << "no footer text on the right";
    // 45 frames of 0.08 s: 3.6 s. {Scene{CurrentFrame} is the one unknown name
    // "Scene{CurrentFrame"; the empty braces at the end name nothing.
    EXPECT_EQ(left->text, "<p|00:00:03.60|||1125000|{}>");
    // 1125000 frames of 0.08 s: 90000 s, 25 hours.
    EXPECT_EQ(right->text, "<25:00:00.00 12.5fps 44.1khz 320x180>");
    EXPECT_LT(left->x + left->width, right->x);

    program.finish();
    const std::string log = program.run.allLogText(program.run.dataFolder() / "Log");
    EXPECT_NE(log.find("invalid footer text variable. {Foo}"), std::string::npos) << log;
    EXPECT_NE(log.find("invalid footer text variable. {Scene{CurrentFrame}"), std::string::npos) << log;
}

} // namespace
