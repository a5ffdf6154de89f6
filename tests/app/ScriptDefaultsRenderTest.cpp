// A script effect's items through the real program (tarvok2-render): an item the project does
// not store starts from what the script declares, as a built-in effect's would, even when the
// user saved other defaults for the script.
#include <gtest/gtest.h>

#include <string>

#include "app/ProjectText.h"
#include "app/RenderFixture.h"

using TestSupport::object;
using TestSupport::sceneHeader;

namespace {

class ScriptDefaultsRenderTest : public TestSupport::RenderFixture {};

TEST_F(ScriptDefaultsRenderTest, AnItemTheProjectDoesNotStoreStartsFromTheScriptsDeclaration)
{
    writeTrustedScript("Push.anm2",
        "--track0:距離,0,100,10\r\n--track1:高さ,0,100,20\r\n"
        "debug_print(string.format(\"push %d %d\", obj.track0, obj.track1))\r\n");
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    // The user's saved defaults for the script: what a newly added one takes.
    run.writeFile(run.dataFolder() / "Default" / "Push.effect", "[Effect.0]\r\neffect.name=Push\r\n距離=60\r\n高さ=70\r\n");

    // A project from before the script had 高さ: it stores 距離 alone.
    render(sceneHeader(64, 48) + object(0, 0, 0, 0, {"図形\nサイズ=20", "Push\n距離=30", "標準描画"}), 0, 0);
    const std::string log = run.allLogText(run.dataFolder() / "Log");
    EXPECT_NE(log.find("push 30 20"), std::string::npos) << log;
}

} // namespace
