// Aliases and dropped files on the timeline as a person makes and drops them: the real
// program on an X server (Xvfb, managed by openbox) with the timeline floating at its stored
// place, its object menu opened with a right click sent with xdotool, files dragged in from
// another program through the desktop's drag protocol (tarvok2-drag-source). The run is in
// automation mode: the dialogs take their answers, the boxes say what they show in the log,
// and what the program paints (the timeline's object names, the tooltip) is written with its
// place on the screen.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/MultiTrackMovie.h"
#include "app/PaintedRun.h"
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

size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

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
        run.environment.insert("TARVOK2_AUTOMATION_PAINTED", QString::fromStdString(paintedFile().string()));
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
    std::filesystem::path paintedFile() const { return run.root / "painted.txt"; }
    std::vector<Painted> painted() const { return readPainted(paintedFile()); }
    // The text drawn last on each layer's row of the object area since the painted text
    // numbered from, by layer, with where it was drawn.
    std::map<int, Painted> rowTexts(size_t from) const
    {
        std::map<int, Painted> rows;
        const std::vector<Painted> all = painted();
        for (size_t i = from; i < all.size(); ++i) {
            const Painted& p = all[i];
            const int row = (p.centreY() - pane.y() - kRuler) / kLayer;
            if (p.x >= pane.x() + kHeaders && p.x < pane.right() && p.y >= pane.y() + kRuler + row * kLayer
                && p.y + p.height <= pane.y() + kRuler + (row + 1) * kLayer)
                rows[row] = p;
        }
        return rows;
    }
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

// Resting on the timeline's scene button shows the scene's information. One object saved as
// an alias from its menu (エイリアスを作成, the last entry) with the label "Mine": the file lies
// in the alias folder itself, the label is the menu entry's, and the save is logged at INFO;
// saved again under the same name, the overwrite question's Cancel brings the dialog back
// and writes nothing. Then two drops:
//  - the new alias, an alias an earlier version saved in a label folder below the alias
//    folder, an effect alias and a broken SVG file, onto layer 2: the aliases load on layers
//    2, 3 and 4 (no error about them: an alias is no media file; the effect alias becomes an
//    object of its effect), the SVG file is refused and makes no figure on layer 5;
//  - a broken model file onto layer 6: refused, no model;
//  - a movie with three sound tracks onto layer 8, with the option that splits a dropped
//    movie's sound on: the movie keeps its picture on layer 8 and each track becomes a
//    sound object of its own on layers 9 to 11, as a drop on the preview makes them, and
//    the timeline draws the four blocks with their names from the drop place on.
// Last, 空のフレームを挿入 from the menu of an empty place moves every later object on.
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
        R"([{"dialog": "エイリアスを作成 - オブジェクト", "rows": {"エイリアス名": "saved", "ラベル": "Mine"}},
            {"dialog": "エイリアスを作成 - オブジェクト"}, {"dialog": "Tarvok Plenar2", "button": "Cancel"},
            {"dialog": "エイリアスを作成 - オブジェクト", "button": "Cancel"},
            {"dialog": "空のフレームを挿入", "rows": {"フレーム数指定": "10"}}])",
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

    // Resting on the scene button at the timeline's top left shows the scene's information
    // below the pointer: its name, its length (frames 0 to 29), its picture and its sound.
    const QPoint sceneButton(program.pane.x() + kHeaders / 2, program.pane.y() + kRuler / 2);
    program.input({"mousemove", QString::number(sceneButton.x()), QString::number(sceneButton.y())});
    std::optional<Painted> info;
    EXPECT_TRUE(waitUntil([&] {
        return (info = lastPainted(program.painted(), "Root TotalTime: 00:00:01 Video: 640 x 360 / 30fps Audio: 48khz "))
            .has_value();
    })) << "no scene information";
    if (info) {
        EXPECT_GT(info->y, sceneButton.y() + 10) << "the information is not below the pointer";
    }

    // The figure on layer 0, frames 0 to 29 (one pixel a frame): its menu's last entry.
    const int atX = kHeaders + 15, atY = kRuler + kLayer / 2;
    const fs::path png = program.run.root / "menu.png";
    auto makeAlias = [&] {
        program.input({"mousemove", program.x(atX), program.y(atY)});
        program.input({"click", "3"});
        program.input({"key", "Up"});
        ASSERT_TRUE(waitUntil([&] {
            return shoot(program.display, png)
                && menuHighlightNear(QImage(QString::fromStdString(png.string())), program.pane.x() + atX, program.pane.y() + atY);
        })) << "no object menu with the keyboard";
        program.input({"key", "Return"});
    };
    ASSERT_NO_FATAL_FAILURE(makeAlias());
    ASSERT_TRUE(waitUntil([&] { return fs::exists(aliases / "saved.object"); })) << "no alias in " << aliases;
    EXPECT_FALSE(fs::exists(aliases / "Mine")) << "a label folder was made";
    EXPECT_TRUE(contains(program.log(),
        "[INFO] [System::IniFile::Save::Save] saveFile : " + (aliases / "saved.object").string() + "\n"))
        << program.log();
    EXPECT_TRUE(contains(program.run.readFile(aliases / "saved.object"), "[Object]\r\nframe=0,29\r\n"));
    // The same name again: the program asks before it overwrites; Cancel there brings the
    // dialog back with the name, and its own Cancel ends the command with nothing written.
    ASSERT_NO_FATAL_FAILURE(makeAlias());
    EXPECT_TRUE(waitUntil([&] { return count(program.log(), "automation answer [エイリアスを作成 - オブジェクト] Cancel") == 1; }))
        << program.log();
    EXPECT_EQ(count(program.log(), "message box [Tarvok Plenar2]\n同名のエイリアスが存在しています\n上書きしますか？\n"), 1u)
        << program.log();
    EXPECT_EQ(count(program.log(), "automation dialog [エイリアスを作成 - オブジェクト]\nエイリアス名=saved\nラベル=Mine\n"), 2u)
        << program.log();
    EXPECT_EQ(count(program.log(), "saveFile : " + (aliases / "saved.object").string()), 1u) << program.log();

    auto refused = [&](const fs::path& file) {
        return "message box [Tarvok Plenar2]\nこのファイルには対応していません\n" + file.string();
    };
    EXPECT_EQ(program.drop({aliases / "saved.object", aliases / "Old" / "legacy.object", aliases / "blurred.effect",
                  media / "broken.svg"},
                  2),
        "copy");
    EXPECT_TRUE(waitUntil([&] { return contains(program.log(), refused(media / "broken.svg")); })) << program.log();
    // The same alias dropped again at the same place lands inside the object it made: it
    // moves on to start right after that object, keeping its length.
    const std::string loaded = "load object [" + (aliases / "saved.object").string() + "] layer=2 frame=300\n";
    const size_t loadsBefore = count(program.log(), loaded);
    EXPECT_EQ(program.drop({aliases / "saved.object"}, 2), "copy");
    EXPECT_TRUE(waitUntil([&] { return count(program.log(), loaded) > loadsBefore; })) << program.log();
    EXPECT_EQ(program.drop({media / "broken.obj"}, 6), "copy");
    EXPECT_TRUE(waitUntil([&] { return contains(program.log(), refused(media / "broken.obj")); })) << program.log();
    const size_t beforeMovie = program.painted().size();
    EXPECT_EQ(program.drop({media / "tracks.avi"}, 8), "copy");
    EXPECT_TRUE(waitUntil([&] { return contains(program.log(), "separate audio layer=8\n"); })) << program.log();
    // What the timeline shows of it: the movie's name on layer 8 from the drop place on, and
    // a name on each of the three rows below it, where each sound starts with the movie;
    // nothing on the row after them.
    std::map<int, Painted> rows;
    EXPECT_TRUE(waitUntil([&] {
        rows = program.rowTexts(beforeMovie);
        return rows.count(8) && rows.count(9) && rows.count(10) && rows.count(11);
    })) << "no names on the rows of the movie and its sounds";
    // Each name begins 4 pixels into its block and is cut at the block's end, so the four
    // blocks start at the drop place and end together.
    for (int layer = 8; layer <= 11; ++layer) {
        SCOPED_TRACE("layer " + std::to_string(layer));
        EXPECT_EQ(rows[layer].text, "tracks.avi");
        EXPECT_EQ(rows[layer].x, program.pane.x() + kHeaders + 300 + 4);
        EXPECT_EQ(rows[layer].width, rows[8].width);
    }
    EXPECT_EQ(rows.count(12), 0u) << rows[12].text;

    // 空のフレームを挿入 from the menu of an empty place on layer 1 at frame 100: ten frames
    // (the dialog's answer) go in before everything that starts from there, on every layer;
    // the figure before it stays.
    const size_t beforeMenu = program.painted().size();
    program.input({"mousemove", program.x(kHeaders + 100), program.y(kRuler + kLayer + kLayer / 2)});
    program.input({"click", "3"});
    std::optional<Painted> insert;
    ASSERT_TRUE(waitUntil([&] { return (insert = lastPainted(program.painted(), "空のフレームを挿入", beforeMenu)).has_value(); }))
        << "no menu on the empty place";
    program.input({"mousemove", QString::number(insert->x + insert->width / 2), QString::number(insert->centreY())});
    program.input({"click", "1"});
    EXPECT_TRUE(waitUntil([&] { return contains(program.log(), "insert null frame length=10\n"); })) << program.log();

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
    // Dropped at frame 300, each is ten frames later after the insertion; the figure stays.
    EXPECT_TRUE(contains(objectOnLayer(resumed, 0), "\nframe=0,29\n")) << resumed;
    for (int layer : {2, 3, 4, 8, 9, 10, 11})
        EXPECT_TRUE(contains(objectOnLayer(resumed, layer), "\nframe=310,")) << layer << "\n" << objectOnLayer(resumed, layer);
    // The second drop of the alias followed the first on layer 2: 330 to 359, then ten later.
    std::vector<std::string> onLayer2;
    std::string plain = resumed;
    std::erase(plain, '\r');
    for (size_t at = plain.find("\nlayer=2\n"); at != std::string::npos; at = plain.find("\nlayer=2\n", at + 1)) {
        const size_t frame = plain.find("\nframe=", at);
        if (frame != std::string::npos && frame < plain.find("\n[", at))
            onLayer2.push_back(plain.substr(frame + 7, plain.find('\n', frame + 1) - frame - 7));
    }
    EXPECT_EQ(onLayer2, (std::vector<std::string>{"310,339", "340,369"})) << resumed;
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
