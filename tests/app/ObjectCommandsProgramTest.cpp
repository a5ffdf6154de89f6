// The object commands through the real program in automation mode: the Edit menu's keys
// split, cut a frame range, trim, paste and duplicate the focused object, and undo and redo
// them; the saved project shows where every part landed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/ProgramRun.h"

namespace fs = std::filesystem;
using TestSupport::ProgramRun;

namespace {

// A 64 x 48, 30 fps scene with one figure on layer 0; `frames` is its frame list.
std::string project(const std::string& frames, int cursor)
{
    return "[project]\r\nversion=2001900\r\nfile=\r\ndisplay.scene=0\r\n"
           "[scene.0]\r\nscene=0\r\nvideo.width=64\r\nvideo.height=48\r\nvideo.rate=30\r\n"
           "video.scale=1\r\naudio.rate=48000\r\ncursor.frame="
        + std::to_string(cursor) + "\r\n[0]\r\nlayer=0\r\nframe=" + frames
        + "\r\n[0.0]\r\neffect.name=図形\r\n[0.1]\r\neffect.name=標準描画\r\n";
}

std::string saveAs(const fs::path& path)
{
    return R"({"menu": ["ファイル", "プロジェクトを別名で保存"]}, {"dialog": "save", "path": ")" + path.string() + R"("},)";
}

// The cursor moves 10 frames a PageDown; the steps mark [10, 19] as the selected frame range
// and leave the cursor on frame 25.
const std::string kSettings = "[Edit]\r\nCustomMoveFrameA=10f\r\n";
const std::string kRangeTenToNineteen = R"(
    {"key": "Home"},
    {"key": "PgDown"},
    {"menu": ["編集", "フレーム範囲選択", "現在のフレームを選択開始フレームにする"]},
    {"key": "PgDown"},
    {"key": "Left"},
    {"menu": ["編集", "フレーム範囲選択", "現在のフレームを選択終了フレームにする"]},
    {"key": "PgDown"},
    {"key": "Left"}, {"key": "Left"}, {"key": "Left"}, {"key": "Left"},
    {"key": "Tab"},
)";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST(ObjectCommandsProgram, SplitKeepsEachKeyPointOnItsSideAndUndoRedoWalkTheStep)
{
    ProgramRun program;
    const fs::path file = program.root / "p.tvp2";
    program.writeFile(file, project("0,30,60,99", 61));
    const fs::path split = program.root / "split.tvp2", undone = program.root / "undone.tvp2",
                   redone = program.root / "redone.tvp2";
    const std::string log = program.runSteps(R"([
        {"key": "Tab"},
        {"key": "S"},
        )" + saveAs(split) + R"(
        {"key": "Ctrl+Z"},
        )" + saveAs(undone) + R"(
        {"key": "Ctrl+Shift+Z"},
        )" + saveAs(redone) + R"(
        {"show": ["編集"]}
    ])", kSettings, file);
    // The key point on F - 1 goes with the cut; the right part takes the focus.
    const std::string text = program.readFile(split);
    EXPECT_TRUE(has(text, "[0]\r\nlayer=0\r\nframe=0,30,60\r\n")) << text;
    EXPECT_TRUE(has(text, "[1]\r\nlayer=0\r\nfocus=1\r\nframe=61,99\r\n")) << text;
    EXPECT_TRUE(has(log, "split object num=1 frame=61")) << log;
    EXPECT_TRUE(has(program.readFile(undone), "[0]\r\nlayer=0\r\nframe=0,30,60,99\r\n")) << program.readFile(undone);
    EXPECT_FALSE(has(program.readFile(undone), "[1]")) << program.readFile(undone);
    EXPECT_TRUE(has(log, "Undo: 3")) << log;
    // Redo places the same two parts again (the focus is no part of an undo step).
    const std::string again = program.readFile(redone);
    EXPECT_TRUE(has(again, "[0]\r\nlayer=0\r\nframe=0,30,60\r\n")) << again;
    EXPECT_TRUE(has(again, "frame=61,99\r\n")) << again;
    EXPECT_TRUE(has(log, "Redo: 3")) << log;
    EXPECT_FALSE(has(log, "[ERROR]")) << log;
}

namespace {

// A figure on frames 0 to 29, the frame range [10, 19], the cursor on 25 and the figure
// focused: `command` runs on it, then `next`; the project is saved after each.
struct RangeRun {
    std::string log, afterCommand, afterNext;
};

RangeRun runOnRange(const std::string& command, const std::string& next)
{
    ProgramRun program;
    const fs::path file = program.root / "p.tvp2";
    program.writeFile(file, project("0,29", 0));
    const fs::path first = program.root / "first.tvp2", second = program.root / "second.tvp2";
    RangeRun run;
    run.log = program.runSteps("[" + kRangeTenToNineteen + R"({"key": ")" + command + R"("},)" + saveAs(first)
            + R"({"key": ")" + next + R"("},)" + saveAs(second) + R"({"show": ["編集"]}])",
        kSettings, file);
    run.afterCommand = program.readFile(first);
    run.afterNext = program.readFile(second);
    return run;
}

} // namespace

TEST(ObjectCommandsProgram, CutRangeWithCloseMovesTheRestAndTheCursorAndPastesBelow)
{
    const RangeRun run = runOnRange("Ctrl+Shift+X", "Ctrl+V");
    // [0, 9] stays, [20, 29] closes up to [10, 19] and the cursor on 25 follows it to 15.
    EXPECT_TRUE(has(run.afterCommand, "cursor.frame=15\r\n")) << run.afterCommand;
    EXPECT_TRUE(has(run.afterCommand, "[0]\r\nlayer=0\r\nframe=0,9\r\n")) << run.afterCommand;
    EXPECT_TRUE(has(run.afterCommand, "[1]\r\nlayer=0\r\nfocus=1\r\nframe=10,19\r\n")) << run.afterCommand;
    EXPECT_TRUE(has(run.log, "cut range object num=1")) << run.log;
    // The clipboard's [10, 19] collides where it was cut from and goes one layer down.
    EXPECT_TRUE(has(run.afterNext, "[2]\r\nlayer=1\r\nframe=10,19\r\n")) << run.afterNext;
    EXPECT_TRUE(has(run.log, "paste object num=1")) << run.log;
    EXPECT_FALSE(has(run.log, "[ERROR]")) << run.log;
}

TEST(ObjectCommandsProgram, TrimKeepsTheRangeWhereTheObjectStartedAndDuplicateGoesBelow)
{
    const RangeRun run = runOnRange("Ctrl+T", "Ctrl+D");
    EXPECT_TRUE(has(run.afterCommand, "[0]\r\nlayer=0\r\nfocus=1\r\nframe=0,9\r\n")) << run.afterCommand;
    EXPECT_FALSE(has(run.afterCommand, "[1]")) << run.afterCommand;
    EXPECT_TRUE(has(run.log, "clip object num=1")) << run.log;
    EXPECT_TRUE(has(run.afterNext, "[1]\r\nlayer=1\r\nframe=0,9\r\n")) << run.afterNext;
    EXPECT_TRUE(has(run.log, "duplicate object num=1")) << run.log;
    EXPECT_FALSE(has(run.log, "[ERROR]")) << run.log;
}
