// The script information list as a person opens and reads it: the real program on an X
// server with a window manager, その他 > スクリプト情報 chosen from the menu bar with the
// mouse, the dialog left to the user's keys
// (TARVOK2_AUTOMATION_DIALOGS=1) and its rows read from what its list paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/PaintedRun.h"
#include "app/ProjectText.h"
#include "app/TrustedScript.h"

using namespace TestSupport;

// A filter script and a scene-change script in the user's script folder: the filter has a
// row with its kind, the scene change none.
TEST(ScriptInfoScreen, TheListHasNoRowForASceneChangeScript)
{
    XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    PaintedRun program(server.display, sceneHeader(640, 360), {}, [](ProgramRun& run) {
        run.environment.insert("TARVOK2_AUTOMATION_DIALOGS", "1");
        writeTrustedScripts(run.dataFolder(), {{"揺らす.anm2", "--information:Shake v2\nobj.ox = obj.ox + 1\n"},
                                                  {"溶ける.scn2", "--information:Melt v3\nobj.alpha = 1\n"}});
    });
    ASSERT_TRUE(program.started) << program.run.standardError();
    // その他 on the menu bar (the highest of its paintings), then its entry.
    auto click = [&](const Painted& p) {
        program.input({"mousemove", QString::number(p.x + std::min(p.width / 2, 60)), QString::number(p.centreY())});
        program.input({"click", "1"});
    };
    std::optional<Painted> bar;
    for (const Painted& p : program.painted())
        if (p.text == "その他" && (!bar || p.y < bar->y))
            bar = p;
    ASSERT_TRUE(bar.has_value()) << "no その他 on the menu bar";
    size_t from = program.painted().size();
    click(*bar);
    std::optional<Painted> entry;
    ASSERT_TRUE(waitUntil([&] { return (entry = lastPainted(program.painted(), "スクリプト情報", from)).has_value(); }))
        << "no スクリプト情報 in the menu";
    from = program.painted().size();
    click(*entry);
    ASSERT_TRUE(waitUntil([&] { return !findWindow(program.display, "^スクリプト情報$").isEmpty(); }))
        << "no script information";
    std::optional<Painted> kind;
    ASSERT_TRUE(waitUntil([&] { return (kind = lastPainted(program.painted(), "フィルタ効果", from)).has_value(); }))
        << "no filter row painted";
    program.settle();
    const std::vector<Painted> painted = program.painted();
    const std::optional<Painted> shake = lastPainted(painted, "Shake v2", from);
    ASSERT_TRUE(shake.has_value()) << "no row for the filter script";
    EXPECT_NEAR(shake->centreY(), kind->centreY(), 3) << "the kind is not on the script's row";
    for (const char* absent : {"Melt v3", "溶ける", "シーンチェンジ"})
        EXPECT_FALSE(lastPainted(painted, absent, from).has_value()) << absent;
    program.input({"key", "Escape"});
    program.finish();
}
