// An effect alias chosen from the "+" menu of the object settings, in the real program on an
// X server under a window manager: an alias that would take the object past the most effects
// one object holds is refused as a whole with the alias error, and the object keeps the
// effects it had; an alias of one blur, added before it, stays. The refusal leaves the "+"
// button as it was: its next click opens the menu again.
#include <gtest/gtest.h>

#include <QRect>

#include "app/ProjectText.h"
#include "app/ScreenSession.h"

namespace {

using TestSupport::ScreenSession;

// The settings float at the screen's right; the header's "+" button at the top right of
// their client area.
const std::string kSettings = "[Window.setting]\r\nfloating=1\r\nhide=0\r\nx=1300\r\ny=40\r\nw=400\r\nh=1000\r\n";
constexpr int kAddX = 366, kAddY = 23;

TEST(EffectAliasScreen, AnAliasThatWouldPassTheMostEffectsIsRefusedAsAWhole)
{
    TestSupport::XServer server;
    if (!ScreenSession::usable(server))
        return; // the failure says why
    std::string figure = TestSupport::object(0, 0, 0, 299, {"図形\nサイズ=10", "標準描画"});
    figure.replace(figure.find("frame="), 6, "focus=1\nframe=");
    // 150 blurs in one effect alias. It has no label, so it is the filter menu's last entry.
    std::string alias;
    for (int k = 0; k < 150; ++k)
        alias += "[Effect." + std::to_string(k) + "]\r\neffect.name=ぼかし\r\n範囲=1\r\n";
    ScreenSession program(server.display, kSettings, TestSupport::sceneHeader(640, 360) + figure, "",
        [&](TestSupport::ProgramRun& run) {
            run.writeFile(run.dataFolder() / "Alias" / "many-blurs.effect", alias);
            run.writeFile(run.dataFolder() / "Alias" / "a-blur.effect", "[Effect.0]\r\neffect.name=ぼかし\r\n範囲=5\r\n");
        });
    ASSERT_TRUE(program.started) << program.run.standardError();
    const QRect client = program.clientArea("オブジェクト設定");
    ASSERT_FALSE(client.isNull());
    const int x = client.left() + kAddX, y = client.top() + kAddY;
    // First the alias before it in the menu, one blur: it joins the figure's effects.
    program.input({"mousemove", QString::number(x), QString::number(y)});
    program.input({"click", "1"});
    ASSERT_TRUE(program.waitForMenuAt(x, y));
    program.input({"key", "Up"});
    program.input({"key", "Up"});
    program.input({"key", "Return"});
    EXPECT_TRUE(TestSupport::waitUntil([&] { return program.count("load effect [") == 1; }));
    program.input({"mousemove", QString::number(x - 30), QString::number(y + 30)});
    program.input({"mousemove", QString::number(x), QString::number(y)});
    program.input({"click", "1"});
    ASSERT_TRUE(program.waitForMenuAt(x, y));
    // Up from no entry highlights the last one.
    program.input({"key", "Up"});
    program.input({"key", "Return"});
    EXPECT_TRUE(TestSupport::waitUntil([&] { return program.count("エイリアスの読み込みに失敗しました") > 0; }));
    EXPECT_EQ(program.count("too many effects."), 1u);
    // The box's end brings the main window forward, away from the floating settings; the
    // click that activates them again lands on the button pressed last and still asks it:
    // the one blur is added once more.
    program.input({"mousemove", QString::number(x), QString::number(y + 1)});
    program.input({"click", "1"});
    ASSERT_TRUE(program.waitForMenuAt(x, y + 1)) << "the + button opened no menu after the refusal";
    program.input({"key", "Up"});
    program.input({"key", "Up"});
    program.input({"key", "Return"});
    EXPECT_TRUE(TestSupport::waitUntil([&] { return program.count("load effect [") == 3; }));
    const std::string resumed = program.finish();
    EXPECT_EQ(ScreenSession::value(resumed, "0.1", "effect.name"), "標準描画");
    for (const char* blur : {"0.2", "0.3"}) {
        EXPECT_EQ(ScreenSession::value(resumed, blur, "effect.name"), "ぼかし") << resumed.substr(0, 2000);
        EXPECT_EQ(ScreenSession::value(resumed, blur, "範囲"), "5");
    }
    EXPECT_TRUE(ScreenSession::value(resumed, "0.4", "effect.name").empty()) << resumed.substr(0, 2000);
}

} // namespace
