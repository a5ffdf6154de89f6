// A general plugin's entries in the timeline's "プラグイン" submenu, chosen as a user does:
// a right click on an object under an X server (Xvfb, managed by openbox), the submenu found
// and walked with the keyboard. An entry whose edit section ends early (a value the item
// refuses, a registration after start-up) shows the error box and the program goes on; an
// entry that makes an object and removes it again leaves nothing that Ctrl+Z could bring
// back. Skipped where Xvfb, openbox, ffmpeg or xdotool is missing.
#include <gtest/gtest.h>

#include <QImage>
#include <QStandardPaths>
#include <QThread>
#include <filesystem>
#include <memory>
#include <string>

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
// (a menu opened on its first layer has room below the pointer).
class PluginMenuRun {
public:
    explicit PluginMenuRun(const QString& display) : display(display)
    {
        run.environment.insert("QT_QPA_PLATFORM", "xcb");
        run.environment.insert("DISPLAY", display);
        run.environment.insert("TARVOK2_AUTOMATION_MENUS", "1");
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
        started = run.waitForLog(run.dataFolder() / "Log", "startup finished.", 60000)
            && waitUntil([&] { return !(pane = clientArea(display, "^レイヤー編集$")).isNull(); });
        QThread::msleep(1000);
    }
    ~PluginMenuRun() { printCommandLog(run); }

    fs::path projectPath() const { return run.root / "p.tvp2"; }
    void input(const QStringList& args, int settleMs = 150)
    {
        EXPECT_TRUE(xdotool(display, args)) << args.join(' ').toStdString();
        QThread::msleep(settleMs);
    }
    QImage shot() { return shoot(display, run.root / "s.png") ? QImage(QString::fromStdString((run.root / "s.png").string())) : QImage(); }
    std::string log() const { return run.allLogText(run.dataFolder() / "Log"); }
    size_t count(const std::string& text) const
    {
        const std::string all = log();
        size_t n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    }

    // Right-clicks the figure, walks the object menu down to the submenu that opens (the
    // plugins' submenu is the menu's only one), and chooses its entry at `entry` (0 first).
    void choosePluginEntry(int entry)
    {
        const QPoint at(pane.x() + kHeaders + 50, pane.y() + kRuler + kLayer / 2);
        input({"mousemove", QString::number(at.x()), QString::number(at.y())}, 300);
        input({"click", "3"}, 300);
        auto highlighted = [](QRgb c) { return near(c, 48, 140, 198, 24); };
        QImage s;
        ASSERT_TRUE(waitUntil([&] {
            s = shot();
            return !s.isNull() && near(s.pixel(at.x() + 40, at.y() + 12), 255, 255, 255, 12);
        })) << "no menu";
        // The menu's right edge: its last white pixel before the panes behind it (glyphs
        // leave no long run without white).
        int edge = at.x() + 40;
        for (int x = edge, dark = 0; x < s.width() && dark < 15; ++x) {
            const bool white = near(s.pixel(x, at.y() + 12), 255, 255, 255, 12);
            dark = white ? 0 : dark + 1;
            if (white)
                edge = x;
        }
        auto submenuOpen = [&](const QImage& image) {
            for (int y = 0; !image.isNull() && y < image.height(); y += 2)
                for (int x = edge + 12; x < std::min(image.width(), edge + 60); x += 8)
                    if (highlighted(image.pixel(x, y)))
                        return true;
            return false;
        };
        bool open = false;
        if (downs > 0) {
            // The menu is the same each time: straight to the submenu found the first time.
            for (int step = 0; step < downs; ++step)
                input({"key", "Down"}, 100);
            input({"key", "Right"}, 150);
            open = waitUntil([&] { return submenuOpen(shot()); });
        }
        for (int step = 0; step < 24 && !open; ++step) {
            input({"key", "Down"}, 150);
            input({"key", "Right"}, 150);
            open = waitUntil([&] { return submenuOpen(shot()); }, 1200, 200);
            downs = step + 1;
        }
        ASSERT_TRUE(open) << "no plugin submenu";
        for (int i = 0; i < entry; ++i)
            input({"key", "Down"}, 150);
        input({"key", "Return"}, 500);
    }

    QString display;
    ProgramRun run;
    QRect pane; // the timeline's client area on the screen
    bool started = false;
    int downs = 0; // the Down keys from the menu's top to the plugins' submenu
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
    program.choosePluginEntry(0);
    ASSERT_TRUE(waitUntil([&] { return program.count("made and removed") == 1; })) << program.log();
    program.input({"key", "ctrl+z"}, 300);
    std::string saved = saveWithCtrlS(server->display, program.run, program.projectPath());
    EXPECT_EQ(saved.find("layer=3"), std::string::npos) << saved;
    EXPECT_EQ(program.count("Undo: "), 0u) << program.log();

    // A value the item refuses: the section ends there, the box names the refused text, and
    // the program runs on to take the next entry.
    program.choosePluginEntry(1);
    ASSERT_TRUE(waitUntil([&] { return program.count("invalid number: abc") > 0 && program.count("message box [") > 0; }))
        << program.log();
    // A table function of start-up called from the entry: refused, shown, and on again.
    program.choosePluginEntry(2);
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
