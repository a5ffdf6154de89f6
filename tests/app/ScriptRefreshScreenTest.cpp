// A script put into the script folder while the program runs, as a user meets it on an X
// server (Xvfb, managed by openbox), without automation: F5 (キャッシュを破棄) asks about it
// in the trust dialog, whose accept button is clicked; the script is then the last entry of
// the settings window's filter menu, and the next start does not ask about it again.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <filesystem>
#include <string>

#include "app/ProjectText.h"
#include "app/ScreenSession.h"
#include "app/SettledArea.h"

namespace fs = std::filesystem;

namespace {

using namespace TestSupport;

const char* const kTrustTitle = "スクリプト・プラグインの追加";

// Starts the program without automation (its dialogs wait for the user) and waits until it
// has started, answering the program's own greeting boxes; false when it did not start.
bool startAsUser(const QString& display, ProgramRun& run, const fs::path& project)
{
    auto starts = [&] {
        const std::string log = run.allLogText(run.dataFolder() / "Log");
        size_t n = 0;
        for (size_t at = log.find("startup finished."); at != std::string::npos; at = log.find("startup finished.", at + 1))
            ++n;
        return n;
    };
    const size_t before = starts();
    run.start({QString::fromStdString(project.string())});
    return waitUntil([&] {
        answerMessageBoxes(display);
        return starts() > before;
    }, 60000, 300);
}

TEST(ScriptRefreshScreen, AScriptTrustedOnF5JoinsTheFilterMenuAndIsNotAskedAboutAgain)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    ProgramRun run;
    run.environment.remove("TARVOK2_AUTOMATION");
    run.environment.insert("QT_QPA_PLATFORM", "xcb");
    run.environment.insert("DISPLAY", server.display);
    // The settings float at (1300, 100), 400 x 600; the focused figure's filters are added there.
    run.writeFile(run.dataFolder() / "tarvok2.ini",
        "[Logger]\r\nFileLogLevel=1\r\n[Window]\r\nx=0\r\ny=0\r\nw=1280\r\nh=700\r\n[Window.setting]\r\nfloating=1\r\n"
        "hide=0\r\nx=1300\r\ny=100\r\nw=400\r\nh=600\r\n");
    std::string figure = object(0, 0, 0, 99, {"図形", "標準描画"});
    figure.insert(figure.find("[0.0]"), "focus=1\n");
    const fs::path project = run.root / "p.tvp2";
    run.writeFile(project, sceneHeader(640, 360) + figure);
    const fs::path scripts = run.dataFolder() / "Script";
    fs::create_directories(scripts);
    fs::permissions(scripts, fs::perms::owner_all);

    ASSERT_TRUE(startAsUser(server.display, run, project)) << run.standardError();
    const QRect pane = settledClientArea(server.display, "オブジェクト設定");
    ASSERT_FALSE(pane.isNull()) << "no settings window";
    const fs::path script = scripts / "Glowy.anm2";
    run.writeFile(script, "--track0:量,0,100,50\nobj.ox = obj.ox + obj.track0\n");
    fs::permissions(script, fs::perms::owner_read | fs::perms::owner_write);

    // F5 in the settings window; the question comes up and its wide accept button (the left
    // one of the bottom row) is clicked.
    // --sync returns once the window is active: the key comes after its focus, in the
    // order the server gives them.
    xdotool(server.display, {"windowactivate", "--sync", findWindow(server.display, "オブジェクト設定")});
    xdotool(server.display, {"key", "F5"});
    ASSERT_TRUE(waitUntil([&] { return !findWindow(server.display, kTrustTitle).isEmpty(); }))
        << "F5 did not ask about the new script";
    const QRect box = settledClientArea(server.display, kTrustTitle);
    ASSERT_FALSE(box.isNull());
    xdotool(server.display, {"mousemove", QString::number(box.left() + box.width() / 3), QString::number(box.bottom() - 22)});
    xdotool(server.display, {"click", "1"});
    ASSERT_TRUE(waitUntil([&] { return findWindow(server.display, kTrustTitle).isEmpty(); }, kScreenWaitMs))
        << "the trust dialog did not take the click";

    // The header's add-filter button (24 pixels square, 18 in from the header's right end
    // before the scroll bar, 12 below the top); its menu's last entry is the new script.
    const QPoint add(pane.right() + 1 - 16 - 30 + 12, pane.top() + 24);
    xdotool(server.display, {"mousemove", QString::number(add.x()), QString::number(add.y())});
    xdotool(server.display, {"click", "1"});
    const fs::path png = run.root / "screen.png";
    ASSERT_TRUE(waitUntil([&] {
        if (!shoot(server.display, png))
            return false;
        const QImage s(QString::fromStdString(png.string()));
        return !s.isNull() && near(s.pixel(add.x() + 40, add.y() + 12), 255, 255, 255, 12);
    })) << "no filter menu";
    // The menu has the keyboard once it is drawn; the keys and then Ctrl+S are taken in order.
    xdotool(server.display, {"key", "Up"});
    xdotool(server.display, {"key", "Return"});
    const std::string saved = saveWithCtrlS(server.display, run, project);
    EXPECT_NE(saved.find("effect.name=Glowy"), std::string::npos) << "the new script is not the filter menu's last entry\n"
                                                                   << saved;
    run.terminate();

    // The next start reads the trust list: it finishes without a question about the script.
    ASSERT_TRUE(startAsUser(server.display, run, project)) << "the next start asked about the script again";
    EXPECT_TRUE(findWindow(server.display, kTrustTitle).isEmpty());
    run.terminate();
}

} // namespace
