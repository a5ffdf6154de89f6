// The media caches and the render workers as the real program builds them: their sizes and
// display switches are settings of the user.
#include <gtest/gtest.h>
#include <vector>

#include "app/ProgramRun.h"

using TestSupport::ProgramRun;

TEST(CacheSettings, ARunWritesTheCacheSizesAndRenderSwitchesBack)
{
    ProgramRun run;
    // Only the log level is set here, so the values expected below have to come from the program
    // itself.
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n"); // start-up is logged
    run.start();
    ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "startup finished.")) << run.standardError();
    // The run has to end before the ini file is read back, since the test looks at what the
    // program leaves there.
    ASSERT_TRUE(run.terminate());
    EXPECT_EQ(run.exitCode(), 0) << run.standardError();

    // The added line break lets a section header on the very first line match the search below.
    const std::string ini = "\r\n" + run.readFile(run.dataFolder() / "tarvok2.ini");
    struct Expected {
        const char* section;
        std::vector<const char*> lines;
    };
    for (const Expected& e : {Expected{"Cache", {"ImageCacheSize=768", "AudioCacheSize=64", "ModelCacheSize=64",
                                                    "WaveformCacheSize=64", "VramCacheSize=384"}},
             Expected{"Render.video", {"GridXY=0", "CameraGrid=1", "VisibleClippingObject=1", "CameraFreeView=0"}},
             Expected{"Player", {"Volume=100", "BufferTime=500", "VisibleLevelMeter=1", "LevelMeterOnlyPlayback=0",
                                    "LevelMeterThresholdRed=-3", "LevelMeterThresholdYellow=-20"}}}) {
        const size_t section = ini.find(std::string("\r\n[") + e.section + "]\r\n");
        ASSERT_NE(section, std::string::npos) << e.section << "\n" << ini;
        // Searching from section + 2 steps over this header's own line break. For the last section
        // find gives npos, and substr then runs to the end. The cut drops the last key's line
        // break, so one is put back.
        const std::string body = ini.substr(section, ini.find("\r\n[", section + 2) - section) + "\r\n";
        // With a line break on both sides, Volume=100 cannot match inside Volume=1000.
        for (const char* line : e.lines)
            EXPECT_NE(body.find(std::string("\r\n") + line + "\r\n"), std::string::npos) << line << "\n" << ini;
    }
}
