// A general plugin's entries in the timeline's "プラグイン" submenu, chosen as a user does:
// a right click on an object under an X server (Xvfb, managed by openbox), the submenu found
// and its entry chosen with the mouse. An entry whose edit section ends early (a value the item
// refuses, a registration after start-up) shows the error box and the program goes on; an
// entry that makes an object and removes it again leaves nothing that Ctrl+Z could bring
// back. Skipped where Xvfb, openbox, ffmpeg or xdotool is missing.
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/PaintedRun.h"
#include "app/ProgramRun.h"
#include "app/ProjectText.h"
#include "app/ScreenSession.h"
#include "app/XScreen.h"
#include "platform/os/FileTrust.h"

namespace fs = std::filesystem;
using namespace TestSupport;

namespace {

// style.conf [Layout]: the ruler's height, the layer headers' width and a layer's height.
constexpr int kRuler = 32, kHeaders = 110, kLayer = 30;

// The program with the fixture plugin trusted, the timeline floating at (100, 300), 600 x 280
// (a menu opened on its first layer has room below the pointer). What the program paints is
// written down (menu entries among it), so that a menu is walked by what it shows.
class PluginMenuRun {
public:
    explicit PluginMenuRun(const QString& display) : display(display)
    {
        run.environment.insert("QT_QPA_PLATFORM", "xcb");
        run.environment.insert("DISPLAY", display);
        run.environment.insert("TARVOK2_AUTOMATION_MENUS", "1");
        run.environment.insert("TARVOK2_AUTOMATION_PAINTED", QString::fromStdString(paintedFile().string()));
        const fs::path folder = run.dataFolder() / "Plugin";
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
        const fs::path plugin = folder / "editentry_fixture.tvx2";
        fs::copy_file(fs::path(TARVOK2_TEST_PLUGIN_DIR) / "editentry_fixture.tvx2", plugin);
        fs::permissions(plugin, fs::perms::owner_all);
        run.writeFile(run.dataFolder() / "module.ini",
            "[editentry_fixture.tvx2]\r\ntrust=1\r\nsha256=" + Platform::sha256OfFile(plugin.string()) + "\r\n");
        run.writeFile(run.dataFolder() / "tarvok2.ini",
            "[Logger]\r\nFileLogLevel=1\r\n[Window]\r\nx=0\r\ny=0\r\nw=1280\r\nh=250\r\n"
            "[Window.edit]\r\nfloating=1\r\nx=100\r\ny=300\r\nw=600\r\nh=280\r\n[Edit]\r\nEditResume=1\r\n");
        // One figure on layer 0 over frames 0..99 (pane x 110..209).
        run.writeFile(projectPath(), sceneHeader(640, 360) + object(0, 0, 0, 99, {"図形", "標準描画"}));
        run.start({QString::fromStdString(projectPath().string())});
        // The timeline's window where the window manager put it, every event up to then handled.
        started = run.waitForLog(run.dataFolder() / "Log", "startup finished.", 2 * kScreenWaitMs)
            && !(pane = mainWindowShown(display, run, "^レイヤー編集$")).isNull();
    }
    ~PluginMenuRun() { printCommandLog(run); }

    fs::path projectPath() const { return run.root / "p.tvp2"; }
    fs::path paintedFile() const { return run.root / "painted.txt"; }
    // Sends the input and returns once the program has handled it.
    void input(const QStringList& args)
    {
        EXPECT_TRUE(sendInput(display, run, args)) << args.join(' ').toStdString();
    }
    std::string log() const { return run.allLogText(run.dataFolder() / "Log"); }
    size_t count(const std::string& text) const
    {
        const std::string all = log();
        size_t n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    }
    // The last drawing of a text painted since the mark, once there is one.
    std::optional<Painted> waitForPainted(const std::string& text, size_t mark)
    {
        std::optional<Painted> found;
        waitUntil([&] { return (found = lastPainted(readPainted(paintedFile()), text, mark)).has_value(); });
        return found;
    }

    // Right-clicks the figure, points at the object menu's "プラグイン" entry, which opens its
    // submenu, and clicks the plugin's entry there, each once the menu shows it.
    void choosePluginEntry(const std::string& entry)
    {
        const QPoint at(pane.x() + kHeaders + 50, pane.y() + kRuler + kLayer / 2);
        size_t mark = readPainted(paintedFile()).size();
        input({"mousemove", QString::number(at.x()), QString::number(at.y())});
        input({"click", "3"});
        const std::optional<Painted> plugins = waitForPainted("プラグイン", mark);
        ASSERT_TRUE(plugins) << "no plugin submenu in the object menu";
        mark = readPainted(paintedFile()).size();
        input({"mousemove", QString::number(plugins->x + 10), QString::number(plugins->centreY())});
        const std::optional<Painted> item = waitForPainted(entry, mark);
        ASSERT_TRUE(item) << entry << " is not in the plugin submenu";
        input({"mousemove", QString::number(item->x + 10), QString::number(item->centreY())});
        input({"click", "1"});
    }

    QString display;
    ProgramRun run;
    QRect pane; // the timeline's client area on the screen
    bool started = false;
};

class PluginMenuScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<XServer>();
        if (!ScreenSession::usable(*server))
            return; // the failure says why
    }
    std::unique_ptr<XServer> server;
};

TEST_F(PluginMenuScreen, EntriesThatEndTheirSectionEarlyShowTheErrorBoxAndTheProgramGoesOn)
{
    PluginMenuRun program(server->display);
    ASSERT_TRUE(program.started) << program.run.standardError();

    // Made (with its X written and moved) and removed again in one section: Ctrl+Z has
    // nothing of it to bring back.
    program.choosePluginEntry("Make and remove");
    ASSERT_TRUE(waitUntil([&] { return program.count("made and removed") == 1; })) << program.log();
    program.input({"key", "ctrl+z"});
    std::string saved = saveWithCtrlS(server->display, program.run, program.projectPath());
    EXPECT_EQ(saved.find("layer=3"), std::string::npos) << saved;
    EXPECT_EQ(program.count("Undo: "), 0u) << program.log();

    // A value the item refuses: the section ends there, the box names the refused text, and
    // the program runs on to take the next entry.
    program.choosePluginEntry("Write abc into Y");
    ASSERT_TRUE(waitUntil([&] { return program.count("invalid number: abc") > 0 && program.count("message box [") > 0; }))
        << program.log();
    // A table function of start-up called from the entry: refused, shown, and on again.
    program.choosePluginEntry("Register late");
    ASSERT_TRUE(waitUntil([&] { return program.count("not register except initialize") > 0; })) << program.log();
    saved = saveWithCtrlS(server->display, program.run, program.projectPath());
    EXPECT_NE(saved.find("Y=0.0"), std::string::npos) << saved;

    const std::string log = program.log();
    EXPECT_EQ(log.find("プロジェクトをバックアップしてアプリケーションを終了します"), std::string::npos) << log;
    EXPECT_TRUE(log.find("still in the section after the refused value") != std::string::npos) << log;
    EXPECT_TRUE(program.run.terminate(60000));
    EXPECT_FALSE(program.run.crashed()) << program.run.standardError();
    EXPECT_EQ(program.run.exitCode(), 0);
    EXPECT_FALSE(fs::exists(program.run.dataFolder() / "recover.tvp2"));
}

} // namespace
