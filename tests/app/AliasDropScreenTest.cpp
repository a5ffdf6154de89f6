// Aliases and dropped files on the timeline as a person makes and drops them: the real
// program on an X server (Xvfb, managed by openbox) with the timeline floating at its stored
// place, its object menu opened with a right click sent with xdotool, files dragged in from
// another program through the desktop's drag protocol (tarvok2-drag-source). The run is in
// automation mode: the alias dialog takes its answer, and the boxes say what they show in
// the log.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/MultiTrackMovie.h"
#include "app/ProgramRun.h"
#include "app/ProjectText.h"
#include "app/ScreenSession.h"
#include "app/XScreen.h"

namespace fs = std::filesystem;

namespace {

using namespace TestSupport;

// style.conf [Layout]: the ruler's height, the layer headers' width and a layer's height.
constexpr int kRuler = 32, kHeaders = 110, kLayer = 30;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The program on the server with the timeline floating at (100, 440), 600 x 420: layers 0
// to 12 show.
class DropRun {
public:
    // prepare: writes into the data folder before the start.
    DropRun(const QString& display, const std::string& project, const std::string& answers,
        const std::function<void(ProgramRun&)>& prepare)
        : display(display)
    {
        run.environment.insert("QT_QPA_PLATFORM", "xcb");
        run.environment.insert("DISPLAY", display);
        run.environment.insert("TARVOK2_AUTOMATION_MENUS", "1");
        run.writeFile(run.root / "answers.json", answers);
        run.environment.insert("TARVOK2_AUTOMATION_ANSWERS", QString::fromStdString((run.root / "answers.json").string()));
        run.writeFile(run.dataFolder() / "tarvok2.ini",
            "[Logger]\r\nFileLogLevel=1\r\n[Window]\r\nx=0\r\ny=0\r\nw=1280\r\nh=400\r\n"
            "[Window.edit]\r\nfloating=1\r\nx=100\r\ny=440\r\nw=600\r\nh=420\r\n"
            "[Edit]\r\nEditResume=1\r\nSeparateVideoAudio=1\r\n");
        prepare(run);
        const fs::path file = run.root / "p.tvp2";
        run.writeFile(file, project);
        run.start({QString::fromStdString(file.string())});
        started = run.waitForLog(run.dataFolder() / "Log", "startup finished.", 2 * kScreenWaitMs)
            && !(pane = mainWindowShown(display, run, "^レイヤー編集$")).isNull();
    }
    ~DropRun() { printCommandLog(run); }
    QString x(int px) const { return QString::number(pane.x() + px); }
    QString y(int py) const { return QString::number(pane.y() + py); }
    void input(const QStringList& args) { EXPECT_TRUE(sendInput(display, run, args)) << args.join(' ').toStdString(); }
    std::string log() const { return run.allLogText(run.dataFolder() / "Log"); }
    // Drags the files from another program's window onto the layer, 300 pixels into the
    // object area, and waits until the program has the drop; what the other program was told.
    std::string drop(const std::vector<fs::path>& files, int layer)
    {
        QStringList args{"1300", "100"};
        for (const fs::path& file : files)
            args << QString::fromStdString(file.string());
        QProcess source;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        source.setProcessEnvironment(env);
        source.start(TARVOK2_DRAG_SOURCE, args);
        EXPECT_TRUE(source.waitForReadyRead(20000)) << "no drag source";
        const QRect from = mainWindowShown(display, run, "^drag source$");
        EXPECT_FALSE(from.isNull()) << "no drag source window";
        input({"mousemove", QString::number(from.center().x()), QString::number(from.center().y())});
        input({"mousedown", "1"});
        const int toX = pane.x() + kHeaders + 300, toY = pane.y() + kRuler + layer * kLayer + kLayer / 2;
        for (int step = 1; step <= 8; ++step)
            input({"mousemove", QString::number(from.center().x() + (toX - from.center().x()) * step / 8),
                QString::number(from.center().y() + (toY - from.center().y()) * step / 8)});
        input({"mousemove", QString::number(toX), QString::number(toY + 2)});
        input({"mouseup", "1"});
        EXPECT_TRUE(source.waitForFinished(30000)) << "the drag did not end";
        const QStringList said = QString::fromUtf8(source.readAllStandardOutput()).trimmed().split('\n');
        return said.last().toStdString();
    }

    QString display;
    ProgramRun run;
    bool started = false;
    QRect pane;
};

} // namespace

// One object saved as an alias from its menu (エイリアスを作成, the last entry) with the label
// "Mine": the file lies in the alias folder itself, the label is the menu entry's, and the
// save is logged at INFO. Then two drops:
//  - the new alias, an alias an earlier version saved in a label folder below the alias
//    folder, an effect alias and a broken SVG file, onto layer 2: the aliases load on layers
//    2, 3 and 4 (no error about them: an alias is no media file; the effect alias becomes an
//    object of its effect), the SVG file is refused and makes no figure on layer 5;
//  - a broken model file onto layer 6: refused, no model;
//  - a movie with three sound tracks onto layer 8, with the option that splits a dropped
//    movie's sound on: the movie keeps its picture on layer 8 and each track becomes a
//    sound object of its own on layers 9 to 11, as a drop on the preview makes them.
TEST(AliasDropScreen, AliasesSaveInTheAliasFolderAndDropsPlaceWhatTheReadersRead)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    const std::string figure = "[Object]\r\nframe=0,19\r\n[Object.0]\r\neffect.name=図形\r\n"
                               "[Object.1]\r\neffect.name=標準描画\r\n";
    fs::path media;
    DropRun program(server.display,
        sceneHeader(640, 360) + object(0, 0, 0, 29, {"図形\n図形の種類=四角形", "標準描画"}),
        R"([{"dialog": "エイリアスを作成 - オブジェクト", "rows": {"エイリアス名": "saved", "ラベル": "Mine"}}])",
        [&](ProgramRun& run) {
            run.writeFile(run.dataFolder() / "Alias" / "Old" / "legacy.object", figure);
            run.writeFile(run.dataFolder() / "Alias" / "blurred.effect",
                "[Effect.0]\r\neffect.name=ぼかし\r\n範囲=9\r\n");
            media = run.root / "media";
            run.writeFile(media / "broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect");
            run.writeFile(media / "broken.obj", "f 1 2 3\n");
            ASSERT_TRUE(writeThreeTrackAvi(media / "tracks.avi")) << "ffmpeg could not make the movie";
        });
    ASSERT_TRUE(program.started) << program.run.standardError();
    const fs::path aliases = program.run.dataFolder() / "Alias";
    // The alias an earlier version filed in its label's folder is still in the menus.
    EXPECT_TRUE(contains(program.log(), "register alias [legacy]")) << program.log();

    // The figure on layer 0, frames 0 to 29 (one pixel a frame).
    const int atX = kHeaders + 15, atY = kRuler + kLayer / 2;
    program.input({"mousemove", program.x(atX), program.y(atY)});
    program.input({"click", "3"});
    program.input({"key", "Up"});
    const fs::path png = program.run.root / "menu.png";
    ASSERT_TRUE(waitUntil([&] {
        return shoot(program.display, png)
            && menuHighlightNear(QImage(QString::fromStdString(png.string())), program.pane.x() + atX, program.pane.y() + atY);
    })) << "no object menu with the keyboard";
    program.input({"key", "Return"});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(aliases / "saved.object"); })) << "no alias in " << aliases;
    EXPECT_FALSE(fs::exists(aliases / "Mine")) << "a label folder was made";
    EXPECT_TRUE(contains(program.log(),
        "[INFO] [System::IniFile::Save::Save] saveFile : " + (aliases / "saved.object").string() + "\n"))
        << program.log();
    EXPECT_TRUE(contains(program.run.readFile(aliases / "saved.object"), "[Object]\r\nframe=0,29\r\n"));

    auto refused = [&](const fs::path& file) {
        return "message box [Tarvok Plenar2]\nこのファイルには対応していません\n" + file.string();
    };
    EXPECT_EQ(program.drop({aliases / "saved.object", aliases / "Old" / "legacy.object", aliases / "blurred.effect",
                  media / "broken.svg"},
                  2),
        "copy");
    EXPECT_TRUE(waitUntil([&] { return contains(program.log(), refused(media / "broken.svg")); })) << program.log();
    EXPECT_EQ(program.drop({media / "broken.obj"}, 6), "copy");
    EXPECT_TRUE(waitUntil([&] { return contains(program.log(), refused(media / "broken.obj")); })) << program.log();
    EXPECT_EQ(program.drop({media / "tracks.avi"}, 8), "copy");
    EXPECT_TRUE(waitUntil([&] { return contains(program.log(), "separate audio layer=8\n"); })) << program.log();

    // No error names an alias file as unreadable media.
    const std::string log = program.log();
    for (size_t at = log.find("[ERROR]"); at != std::string::npos; at = log.find("[ERROR]", at + 1)) {
        const std::string line = log.substr(at, log.find("\n[", at) - at);
        EXPECT_FALSE(contains(line, ".object") || contains(line, ".effect")) << line;
    }

    ASSERT_TRUE(program.run.terminate());
    const std::string resumed = program.run.readFile(program.run.dataFolder() / "resume.tvp2");
    EXPECT_TRUE(contains(objectOnLayer(resumed, 2), "effect.name=図形\n")) << resumed;
    EXPECT_TRUE(contains(objectOnLayer(resumed, 3), "effect.name=図形\n")) << resumed;
    EXPECT_TRUE(contains(objectOnLayer(resumed, 4), "effect.name=ぼかし\n範囲=9\n")) << resumed;
    EXPECT_EQ(objectOnLayer(resumed, 5), "") << resumed;
    EXPECT_EQ(objectOnLayer(resumed, 6), "") << resumed;
    const std::string movie = objectOnLayer(resumed, 8);
    EXPECT_TRUE(contains(movie, "effect.name=動画ファイル\n") && contains(movie, "effect.name=標準描画\n")) << resumed;
    for (int track = 0; track < 3; ++track) {
        const std::string sound = objectOnLayer(resumed, 9 + track);
        EXPECT_TRUE(contains(sound, "トラック=" + std::to_string(track) + "\n")) << resumed;
        EXPECT_TRUE(contains(sound, "effect.name=音声再生\n")) << resumed;
    }
    const std::string settings = program.run.readFile(program.run.dataFolder() / "tarvok2.ini");
    const size_t entry = settings.find("[Effect.object.saved]\r\n");
    ASSERT_NE(entry, std::string::npos) << settings;
    EXPECT_TRUE(contains(settings.substr(entry, settings.find("\r\n[", entry + 1) - entry), "label=Mine\r\n"))
        << settings;
}
