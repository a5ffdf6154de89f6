// A movie's rows in the settings window as a person sees and uses them: the real program on
// an X server with a window manager, driven with xdotool, what the rows show read from what
// they paint. The movie is an AVI file with three sound tracks.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/MultiTrackMovie.h"
#include "app/PaintedRun.h"
#include "app/ProjectText.h"

namespace fs = std::filesystem;

namespace {

using namespace TestSupport;

// Clicks the text's middle, which opens a menu there, and sends the keys once the first of
// them shows the menu has the keyboard.
void chooseInMenuOf(PaintedRun& program, const Painted& text, const QStringList& keys)
{
    const int x = text.x + text.width / 2, y = text.centreY();
    const fs::path png = program.run.root / "menu.png";
    program.clickAt(x, y);
    program.input({"key", keys.front()});
    ASSERT_TRUE(waitUntil([&] {
        return shoot(program.display, png) && menuHighlightNear(QImage(QString::fromStdString(png.string())), x, y);
    })) << "no menu with the keyboard at " << x << "," << y;
    for (qsizetype i = 1; i < keys.size(); ++i)
        program.input({"key", keys[i]});
    program.settle();
}

} // namespace

// The file's three tracks show the トラック row. The playback position's movement menu offers
// "再生範囲" beside the listed movements (second in menu order): once another movement is
// chosen (the last, 移動量指定), the playback range can be chosen again. A speed typed key by
// key refits the object to the one-second file at each step (20 % gives 150 frames), and the
// field stays open through it: 200 typed is 200 %, 15 frames; one Ctrl+Z gives back the speed
// and the length.
TEST(MovieSettingScreen, TheTrackRowShowsThePlaybackRangeCanBeChosenAgainAndATypedSpeedRefits)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    QTemporaryDir media;
    ASSERT_TRUE(media.isValid());
    const fs::path movie = fs::path(media.path().toStdString()) / "tracks.avi";
    ASSERT_TRUE(writeThreeTrackAvi(movie)) << "ffmpeg could not make the movie";
    std::string text = object(0, 0, 0, 29, {"動画ファイル\nファイル=" + movie.string(), "標準描画"});
    text.insert(text.find("[0.0]"), "focus=1\n");
    // The playback position in frames of the file.
    PaintedRun program(server.display, sceneHeader(640, 360) + text, "[Setting]\r\nDisplayPositionByFrame=1\r\n");
    ASSERT_TRUE(program.started) << program.run.standardError();

    EXPECT_TRUE(lastPainted(program.painted(), "トラック").has_value()) << "no トラック row";
    const std::optional<Painted> position = lastPainted(program.painted(), "再生位置");
    ASSERT_TRUE(position.has_value());
    // Both fields count frames: the start's first frame is 1, and neither shows the decimals
    // of seconds.
    // What each field shows last: the texts right of the name, split between the two fields.
    std::vector<Painted> line;
    for (const Painted& p : program.painted())
        if (p.x > position->x + position->width && std::abs(p.centreY() - position->centreY()) <= 3)
            line.push_back(p);
    ASSERT_FALSE(line.empty());
    auto centre = [](const Painted& p) { return p.x + p.width / 2; };
    const auto [low, high] = std::minmax_element(
        line.begin(), line.end(), [&](const Painted& a, const Painted& b) { return centre(a) < centre(b); });
    ASSERT_GT(centre(*high) - centre(*low), 20) << "only one field is drawn";
    const int middle = (centre(*low) + centre(*high)) / 2;
    std::string start, end;
    for (const Painted& p : line)
        (centre(p) < middle ? start : end) = p.text;
    EXPECT_EQ(start, "1");
    EXPECT_EQ(end.find('.'), std::string::npos) << "the end shows seconds: " << end;

    ASSERT_NO_FATAL_FAILURE(chooseInMenuOf(program, *position, {"Up", "Return"}));
    std::string saved = program.save();
    EXPECT_NE(ScreenSession::value(saved, "0.0", "再生位置").find(",移動量指定,"), std::string::npos) << saved;

    const std::optional<Painted> again = lastPainted(program.painted(), "再生位置");
    ASSERT_TRUE(again.has_value());
    ASSERT_NO_FATAL_FAILURE(chooseInMenuOf(program, *again, {"Down", "Down", "Return"}));
    saved = program.save();
    EXPECT_NE(ScreenSession::value(saved, "0.0", "再生位置").find(",再生範囲,"), std::string::npos) << saved;

    const std::optional<Row> speed = rowOf(program.painted(), "再生速度", 0);
    ASSERT_TRUE(speed && speed->value);
    program.clickAt(speed->value->x + speed->value->width / 2, speed->value->centreY());
    for (const char* key : {"2", "0", "0", "Return"})
        program.input({"key", key});
    program.settle();
    saved = program.save();
    EXPECT_EQ(ScreenSession::value(saved, "0.0", "再生速度"), "200.00") << saved;
    EXPECT_EQ(ScreenSession::value(saved, "0", "frame"), "0,14") << saved;
    // One Ctrl+Z takes the typed speed back together with the length it gave.
    program.input({"key", "ctrl+z"});
    program.settle();
    saved = program.save();
    EXPECT_EQ(ScreenSession::value(saved, "0.0", "再生速度"), "100.00") << saved;
    EXPECT_EQ(ScreenSession::value(saved, "0", "frame"), "0,29") << saved;

    // The playback position in frames (30 a second), on its two sliders: both run from the
    // first frame, 1, to the last one of the longest position. A start typed past it is the last
    // frame's beginning; an end typed as 5, then as 0, is the first frame's end.
    const std::optional<Row> row = rowOf(program.painted(), "再生位置", 0);
    ASSERT_TRUE(row && row->value) << "no 再生位置 value painted";
    std::optional<Painted> endValue;
    for (const Painted& p : program.painted())
        if (std::abs(p.centreY() - row->name.centreY()) <= 3 && p.x > row->value->x + row->value->width
            && (!endValue || p.x >= endValue->x))
            endValue = p;
    ASSERT_TRUE(endValue) << "no second 再生位置 value painted";
    for (const auto& [at, typed] :
        {std::pair{*row->value, "99999999"}, std::pair{*endValue, "5"}, std::pair{*endValue, "0"}}) {
        program.clickAt(at.x + at.width / 2, at.centreY());
        program.input({"type", typed});
        program.input({"key", "Return"});
        program.settle();
    }
    saved = program.save();
    EXPECT_EQ(ScreenSession::value(saved, "0.0", "再生位置").rfind("99999.967,0.033,", 0), 0u) << saved;
    program.finish();
}
