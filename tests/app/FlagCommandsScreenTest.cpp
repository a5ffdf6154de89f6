// The smaller commands of the settings pane, the timeline and the scene list as a person uses
// them, in the real program on an X server under a window manager, driven with xdotool: a
// number row's movement menu sets its movement's setting through the setting's dialog and
// switches the link of the X, Y, Z group; the layer header's menu locks a layer and a click on
// the header hides it; a picture and a sound dragged from another program onto the scene list
// each become a scene of their own, sized and timed after the file; objects picked on the
// timeline with Ctrl+clicks or a band are grouped and ungrouped with the keys, and a group
// control picked with them is stretched from the object menu; the Display menu hides the
// sound level meter; a movie dropped into an empty scene's timeline fits the scene to it.
// What the menus offer is read from what they paint, what the commands did from the project
// the program saves.
#include <gtest/gtest.h>

#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/PaintedRun.h"
#include "app/MultiTrackMovie.h"
#include "app/ProjectText.h"

namespace fs = std::filesystem;

namespace {

using namespace TestSupport;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A figure over frames 0-99 on layer 0, the focused object, and one over 0-99 on layer 1.
std::string twoFigures()
{
    std::string figure = object(0, 0, 0, 99, {"図形", "標準描画"});
    figure.insert(figure.find("[0.0]"), "focus=1\n");
    return sceneHeader(640, 360) + figure + object(1, 1, 0, 99, {"図形", "標準描画"});
}

// The saved settings of a layer: the keys of the layer section that names it, empty when
// the layer has none.
std::string layerSettings(std::string project, int layer)
{
    std::erase(project, '\r');
    for (size_t at = project.find("\n[layer."); at != std::string::npos; at = project.find("\n[layer.", at + 1)) {
        const std::string section = project.substr(at, project.find("\n[", at + 1) - at) + "\n";
        if (contains(section, "\nlayer=" + std::to_string(layer) + "\n"))
            return section;
    }
    return {};
}

class MenuRun : public PaintedRun {
public:
    using PaintedRun::PaintedRun;
    // Clicks the point with the button and waits for the menu that opens there.
    size_t openMenu(const Painted& at, const char* button)
    {
        const size_t mark = painted().size();
        input({"mousemove", QString::number(at.x + at.width / 2), QString::number(at.centreY())});
        input({"click", button});
        settle();
        return mark;
    }
    // The entry of the menu opened after mark, once it shows; empty when it does not.
    std::optional<Painted> entry(const std::string& text, size_t mark)
    {
        std::optional<Painted> found;
        waitUntil([&] { return (found = lastPainted(painted(), text, mark)).has_value(); });
        return found;
    }
    // Chooses the entry of the open menu with a click.
    void choose(const std::string& text, size_t mark)
    {
        const std::optional<Painted> e = entry(text, mark);
        ASSERT_TRUE(e) << "no menu entry " << text;
        clickAt(e->x + e->width / 2, e->centreY());
    }
    // The movement menu of a row, opened by a click on the row's name: whether it offers the
    // text; the menu is closed again.
    bool offers(const Painted& row, const std::string& text)
    {
        const size_t mark = openMenu(row, "1");
        const bool found = entry(text, mark).has_value();
        input({"key", "Escape"});
        settle();
        return found;
    }
};

} // namespace

TEST(FlagCommandsScreen, MovementSettingsLinkLayerLockAndHideAndScenesFromADroppedPictureAndSound)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    fs::path picture;
    MenuRun program(server.display, twoFigures(), {}, [&](ProgramRun& run) {
        run.writeFile(run.root / "answers.json",
            R"([{"dialog": "ランダム移動", "rows": {"設定値": "7"}}, {"dialog": "ランダム移動", "rows": {"設定値": "3"}},
                {"dialog": "シーンを作成"}, {"dialog": "シーンを作成"}])");
        run.environment.insert("TARVOK2_AUTOMATION_ANSWERS", QString::fromStdString((run.root / "answers.json").string()));
        picture = run.root / "media" / "ring.svg";
        run.writeFile(picture, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
                               "<circle cx=\"10\" cy=\"10\" r=\"8\" fill=\"red\"/></svg>");
        writeSine(run.root / "media" / "tone.wav", 3, 22050);
    });
    ASSERT_TRUE(program.started) << program.run.standardError();
    const auto log = [&] { return program.run.allLogText(program.run.dataFolder() / "Log"); };

    // The settings show the focused figure; X and Y name their rows.
    const std::optional<Row> x = rowOf(program.painted(), "X", 0), y = rowOf(program.painted(), "Y", 0);
    ASSERT_TRUE(x && y) << "no X and Y rows";

    // 1. X moves at random: with the group linked (as a new object has it) Y moves so too.
    ASSERT_NO_FATAL_FAILURE(program.choose("ランダム移動", program.openMenu(x->name, "1")));
    EXPECT_TRUE(program.offers(y->name, "設定 : 15")) << "Y did not take X's movement";
    // Its setting through the menu's dialog: both members take it.
    ASSERT_NO_FATAL_FAILURE(program.choose("設定 : 15", program.openMenu(x->name, "1")));
    EXPECT_TRUE(waitUntil([&] { return contains(log(), "set movement settings layer=0 frame=0\n"); })) << log();
    EXPECT_TRUE(program.offers(x->name, "設定 : 7"));
    EXPECT_TRUE(program.offers(y->name, "設定 : 7"));

    // 2. The link switched off from Y's menu: X's own setting stays X's.
    ASSERT_NO_FATAL_FAILURE(program.choose("グループ化 [X,Y,Z]", program.openMenu(y->name, "1")));
    EXPECT_TRUE(contains(log(), "toggle move group layer=0 frame=0\n")) << log();
    ASSERT_NO_FATAL_FAILURE(program.choose("設定 : 7", program.openMenu(x->name, "1")));
    EXPECT_TRUE(program.offers(x->name, "設定 : 3"));
    EXPECT_TRUE(program.offers(y->name, "設定 : 7"));
    // On again from Y's menu: X takes over the movement of the member clicked, Y.
    ASSERT_NO_FATAL_FAILURE(program.choose("グループ化 [X,Y,Z]", program.openMenu(y->name, "1")));
    EXPECT_TRUE(program.offers(x->name, "設定 : 7"));
    {
        const std::string saved = program.save();
        EXPECT_EQ(ScreenSession::value(saved, "0.1", "Group"), "1") << saved;
    }

    // 3. Layer 2's header: its menu locks the layer.
    const std::optional<Painted> layer2 = lastPainted(program.painted(), "Layer2");
    ASSERT_TRUE(layer2);
    ASSERT_NO_FATAL_FAILURE(program.choose("レイヤーをロック", program.openMenu(*layer2, "3")));
    std::string saved = program.save();
    EXPECT_TRUE(contains(layerSettings(saved, 1), "\nlock=1\n")) << saved;
    // A click on the header hides the layer; Ctrl+Z shows it again.
    program.clickAt(layer2->x + layer2->width / 2, layer2->centreY());
    saved = program.save();
    EXPECT_TRUE(contains(layerSettings(saved, 1), "\nhide=1\n")) << saved;
    program.input({"key", "ctrl+z"});
    program.settle();
    saved = program.save();
    EXPECT_FALSE(contains(layerSettings(saved, 1), "\nhide=1\n")) << saved;
    EXPECT_TRUE(contains(layerSettings(saved, 1), "\nlock=1\n")) << saved;

    // 4. A picture dragged onto the scene list: the new scene's dialog offers a scene named
    // after the file, 256 pixels square (a drawing is not opened for its size), at rate 1
    // with the current scene's sound rate; taken as offered, it holds the picture.
    // The list's entry of the root scene is drawn below its title (the timeline draws the
    // name too, on its scene button).
    const std::optional<Painted> list = lastPainted(program.painted(), "シーンリスト");
    ASSERT_TRUE(list) << "no scene list";
    std::optional<Painted> root;
    for (const Painted& p : program.painted())
        if (p.text == "Root" && p.y > list->y && std::abs(p.x - list->x) < 60)
            root = p;
    ASSERT_TRUE(root) << "no scene list entry";
    const auto dropOnList = [&](const fs::path& file, const std::string& name) {
        QProcess source;
        const QRect from = startDragSource(source, program.display, 100, 960, file);
        ASSERT_FALSE(from.isNull()) << "no drag source";
        pressAndCarry(program, from.center(), QPoint(root->x + 20, root->centreY() + 30));
        program.input({"mouseup", "1"});
        EXPECT_TRUE(source.waitForFinished(20000));
        EXPECT_TRUE(waitUntil([&] { return lastPainted(program.painted(), name).has_value(); }))
            << "the scene list shows no new scene\n" << log();
    };
    ASSERT_NO_FATAL_FAILURE(dropOnList(picture, "ring"));
    // 5. A sound without a picture: a scene 32 pixels square at rate 1 with the sound's own
    // rate (22050, not the current scene's 48000), holding the sound from frame 0 on.
    ASSERT_NO_FATAL_FAILURE(dropOnList(program.run.root / "media" / "tone.wav", "tone"));
    saved = program.finish();
    std::erase(saved, '\r');
    const auto sceneSettings = [&](const std::string& name) {
        const size_t scene = saved.find("name=" + name + "\n");
        if (scene == std::string::npos)
            return std::string();
        const size_t head = saved.rfind("\n[scene.", scene);
        return saved.substr(head, saved.find("\n[", scene) - head) + "\n";
    };
    EXPECT_TRUE(contains(sceneSettings("ring"), "video.width=256\nvideo.height=256\nvideo.rate=1\nvideo.scale=1\naudio.rate=48000\n"))
        << saved;
    EXPECT_TRUE(contains(sceneSettings("tone"), "video.width=32\nvideo.height=32\nvideo.rate=1\nvideo.scale=1\naudio.rate=22050\n"))
        << saved;
    const size_t sound = saved.find("\nファイル=" + (program.run.root / "media" / "tone.wav").string() + "\n");
    ASSERT_NE(sound, std::string::npos) << saved;
    const size_t soundOwner = saved.rfind("\nlayer=", sound);
    EXPECT_EQ(saved.substr(soundOwner, saved.find("\nframe=0,", soundOwner) - soundOwner), "\nlayer=0\nscene=2\nfocus=1")
        << saved;
    EXPECT_TRUE(contains(saved.substr(soundOwner, sound - soundOwner), "effect.name=音声ファイル\n")) << saved;
    const size_t shape = saved.find("\n図形の種類=" + picture.string() + "\n");
    ASSERT_NE(shape, std::string::npos) << saved;
    const size_t owner = saved.rfind("\nlayer=", shape);
    EXPECT_EQ(saved.substr(owner, saved.find("\nframe=0,", owner) - owner), "\nlayer=0\nscene=1\nfocus=1") << saved;
}

namespace {

// The group number an object on a layer is saved with; empty when it is in no group.
std::string groupOf(const std::string& project, int layer)
{
    const std::string object = objectOnLayer(project, layer);
    const size_t at = object.find("\ngroup=");
    return at == std::string::npos ? std::string() : object.substr(at + 7, object.find('\n', at + 7) - at - 7);
}

} // namespace

// Objects picked on the timeline as a person picks them: Ctrl+clicks on their bars or a band
// drawn with Ctrl held, then Ctrl+G while Ctrl is still down (letting go of Ctrl ends such a
// selection); Ctrl+Shift+G takes the focused object out of its group; the object menu's
// "対象レイヤー範囲を調整" stretches a group control down to the lowest picked layer. Each
// command is one undo step.
TEST(FlagCommandsScreen, CtrlClicksAndABandGroupObjectsAndAControlReachesTheLowestPickedLayer)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    std::string figure = object(1, 1, 0, 99, {"図形", "標準描画"});
    figure.insert(figure.find("[1.0]"), "focus=1\n");
    MenuRun program(server.display,
        sceneHeader(640, 360) + object(0, 0, 0, 99, {"グループ制御\n対象レイヤー数=1"}) + figure
            + object(2, 2, 0, 99, {"図形", "標準描画"}) + object(3, 3, 0, 99, {"図形", "標準描画"}));
    ASSERT_TRUE(program.started) << program.run.standardError();
    const auto log = [&] { return program.run.allLogText(program.run.dataFolder() / "Log"); };

    // The rows by their headers; frame 0 where the ruler's first label starts, a frame a pixel.
    std::optional<Painted> header[4];
    for (int layer = 0; layer < 4; ++layer)
        ASSERT_TRUE(header[layer] = lastPainted(program.painted(), "Layer" + std::to_string(layer + 1))) << layer;
    std::optional<Painted> ruler;
    for (const Painted& p : program.painted())
        if (p.text == "00:00:00.00" && p.x > header[0]->x + 50 && p.y < header[0]->y && p.y > header[0]->y - 80)
            ruler = p;
    ASSERT_TRUE(ruler) << "no ruler over the rows";
    const auto at = [&](int layer, int frame) {
        return std::pair(QString::number(ruler->x + frame), QString::number(header[layer]->centreY()));
    };
    const auto press = [&](int layer, int frame, const char* button) {
        const auto [x, y] = at(layer, frame);
        program.input({"mousemove", x, y});
        program.input({"click", button});
    };
    const auto key = [&](const char* keys) {
        program.input({"key", keys});
        program.settle();
    };

    // 1. Ctrl+clicks on the bars of layers 1 and 2, and G with Ctrl still down.
    program.input({"keydown", "ctrl"});
    press(1, 30, "1");
    press(2, 30, "1");
    program.input({"key", "g"});
    program.input({"keyup", "ctrl"});
    program.settle();
    EXPECT_NE(log().find("set group object num=2\n"), std::string::npos) << log();
    std::string saved = program.save();
    EXPECT_NE(groupOf(saved, 1), "") << saved;
    EXPECT_EQ(groupOf(saved, 1), groupOf(saved, 2)) << saved;
    EXPECT_EQ(groupOf(saved, 3), "") << saved;
    key("ctrl+z");
    saved = program.save();
    EXPECT_EQ(groupOf(saved, 1) + groupOf(saved, 2), "") << saved;
    key("ctrl+shift+z");
    saved = program.save();
    EXPECT_NE(groupOf(saved, 1), "") << saved;
    EXPECT_EQ(groupOf(saved, 1), groupOf(saved, 2)) << saved;

    // 2. A band from the free frames after layer 3's bar up over the bars of layers 3 and 2:
    // the two share a new group, layer 1 stays in the old one alone.
    program.input({"keydown", "ctrl"});
    {
        const auto [x, y] = at(3, 160);
        program.input({"mousemove", x, y});
    }
    program.input({"mousedown", "1"});
    for (const auto& [layer, frame] : {std::pair(3, 120), std::pair(2, 80), std::pair(2, 30)}) {
        const auto [x, y] = at(layer, frame);
        program.input({"mousemove", x, y});
    }
    program.input({"mouseup", "1"});
    program.input({"key", "g"});
    program.input({"keyup", "ctrl"});
    program.settle();
    saved = program.save();
    EXPECT_NE(groupOf(saved, 3), "") << saved;
    EXPECT_EQ(groupOf(saved, 2), groupOf(saved, 3)) << saved;
    EXPECT_NE(groupOf(saved, 1), "") << saved;
    EXPECT_NE(groupOf(saved, 1), groupOf(saved, 2)) << saved;

    // 3. A plain click focuses layer 3's object and picks nothing to keep; Ctrl+Shift+G takes
    // it out of its group, layer 2 keeps it.
    press(3, 30, "1");
    key("ctrl+shift+g");
    EXPECT_NE(log().find("clear group object\n"), std::string::npos) << log();
    saved = program.save();
    EXPECT_EQ(groupOf(saved, 3), "") << saved;
    EXPECT_NE(groupOf(saved, 2), "") << saved;
    key("ctrl+z");
    saved = program.save();
    EXPECT_EQ(groupOf(saved, 3), groupOf(saved, 2)) << saved;

    // 4. The control on layer 0 and the object on layer 3 picked; the object menu, opened
    // with Ctrl still down, offers the range adjustment: the control then reaches layer 3.
    program.input({"keydown", "ctrl"});
    press(0, 30, "1");
    press(3, 30, "1");
    const auto [x3, y3] = at(3, 30);
    const size_t mark = program.openMenu(Painted{x3.toInt(), y3.toInt() - 1, 1, 2, ""}, "3");
    ASSERT_NO_FATAL_FAILURE(program.choose("対象レイヤー範囲を調整", mark));
    program.input({"keyup", "ctrl"});
    program.settle();
    saved = program.save();
    EXPECT_NE((objectOnLayer(saved, 0) + "\n").find("\n対象レイヤー数=3\n"), std::string::npos) << objectOnLayer(saved, 0);

    // 5. The Display menu hides the sound level meter; it is no edit, so a Ctrl+Z after it
    // takes back the range adjustment above instead.
    const std::optional<Painted> display = lastPainted(program.painted(), "表示");
    ASSERT_TRUE(display) << "no Display menu";
    ASSERT_NO_FATAL_FAILURE(program.choose("音量レベルメーターの表示", program.openMenu(*display, "1")));
    EXPECT_NE(log().find("set visible level meter enable=0\n"), std::string::npos) << log();
    key("ctrl+z");
    saved = program.finish();
    EXPECT_NE(program.run.readFile(program.run.dataFolder() / "tarvok2.ini").find("VisibleLevelMeter=0\r\n"),
        std::string::npos);
    EXPECT_NE((objectOnLayer(saved, 0) + "\n").find("\n対象レイヤー数=1\n"), std::string::npos) << objectOnLayer(saved, 0);
}

// A movie dragged from another program into the empty scene's timeline, with the timeline's
// option to fit the scene to it on: the scene takes the movie's size, rate and sound rate.
// That is no edit of its own: Ctrl+Z takes back the movie's object and leaves the settings.
TEST(FlagCommandsScreen, AMovieDroppedIntoAnEmptySceneGivesTheSceneItsSettings)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    fs::path movie;
    PaintedRun program(server.display, sceneHeader(640, 360, 24, 1, 44100), "AdjustSceneByDropFile=1\r\n",
        [&](ProgramRun& run) { movie = run.root / "media" / "clip.avi"; });
    ASSERT_TRUE(program.started) << program.run.standardError();
    ASSERT_TRUE(writeThreeTrackAvi(movie));
    const std::optional<Painted> layer = lastPainted(program.painted(), "Layer1");
    ASSERT_TRUE(layer);
    std::optional<Painted> ruler;
    for (const Painted& p : program.painted())
        if (p.text == "00:00:00.00" && p.x > layer->x + 50 && p.y < layer->y && p.y > layer->y - 80)
            ruler = p;
    ASSERT_TRUE(ruler) << "no ruler over the rows";
    QProcess source;
    const QRect from = startDragSource(source, program.display, 100, 960, movie);
    ASSERT_FALSE(from.isNull()) << "no drag source";
    pressAndCarry(program, from.center(), QPoint(ruler->x + 20, layer->centreY()));
    program.input({"mouseup", "1"});
    EXPECT_TRUE(source.waitForFinished(20000));
    const auto log = [&] { return program.run.allLogText(program.run.dataFolder() / "Log"); };
    EXPECT_TRUE(waitUntil([&] { return log().find("create object [動画ファイル]") != std::string::npos; })) << log();
    EXPECT_NE(log().find("update scnene setting\n"), std::string::npos) << log();
    program.input({"key", "ctrl+z"});
    program.settle();
    std::string saved = program.finish();
    std::erase(saved, '\r');
    EXPECT_NE(saved.find("video.width=32\nvideo.height=16\nvideo.rate=30\nvideo.scale=1\naudio.rate=48000\n"),
        std::string::npos) << saved;
    EXPECT_EQ(objectOnLayer(saved, 0), "") << saved;
}
