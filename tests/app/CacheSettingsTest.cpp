// The media caches as the real program builds them: their sizes are settings of the user.
#include <gtest/gtest.h>

#include "app/ProgramRun.h"

using TestSupport::ProgramRun;

TEST(CacheSettings, ARunWritesTheCacheSizesBack)
{
    ProgramRun run;
    run.writeFile(run.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n"); // start-up is logged
    run.start();
    ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "startup finished.")) << run.standardError();
    ASSERT_TRUE(run.terminate());
    EXPECT_EQ(run.exitCode(), 0) << run.standardError();

    const std::string ini = "\r\n" + run.readFile(run.dataFolder() / "tarvok2.ini");
    const size_t section = ini.find("\r\n[Cache]\r\n");
    ASSERT_NE(section, std::string::npos) << ini;
    const std::string body = ini.substr(section, ini.find("\r\n[", section + 2) - section) + "\r\n";
    for (const char* line : {"ImageCacheSize=768", "AudioCacheSize=64", "ModelCacheSize=64", "WaveformCacheSize=64",
             "VramCacheSize=384"})
        EXPECT_NE(body.find(std::string("\r\n") + line + "\r\n"), std::string::npos) << line << "\n" << ini;
}
