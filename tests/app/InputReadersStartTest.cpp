// The input service as the real program starts it: the built-in readers register in their
// order, claim their extensions, and write their settings back at the end.
#include <gtest/gtest.h>
#include <vector>

#include "app/ProgramRun.h"

using TestSupport::ProgramRun;

TEST(InputReadersStart, BuiltinReadersRegisterInOrderAndKeepTheirSettings)
{
    ProgramRun run;
    run.writeFile(run.dataFolder() / "tarvok2.ini",
        "[Logger]\r\nFileLogLevel=2\r\n[Input.Wave File Reader]\r\next=wav,bwf\r\n");
    run.start();
    ASSERT_TRUE(run.waitForLog(run.dataFolder() / "Log", "startup finished.")) << run.standardError();
    ASSERT_TRUE(run.terminate());
    EXPECT_EQ(run.exitCode(), 0) << run.standardError();

    const std::string log = run.allLogText(run.dataFolder() / "Log");
    size_t at = 0;
    for (const char* reader : {"Uncompressed Image File Reader", "WIC image file reader", "AVI/AVI2 File Reader",
             "Wave File Reader"}) {
        const size_t line = log.find(std::string("register input plugin [") + reader + "]", at);
        ASSERT_NE(line, std::string::npos) << reader << "\n" << log;
        at = line;
    }
    for (const char* table : {"[Video] bmp -> [Uncompressed Image File Reader]", "[Video] bmp -> [WIC image file reader]",
             "[Audio] avi -> [AVI/AVI2 File Reader]", "[Audio] bwf -> [Wave File Reader]"})
        EXPECT_NE(log.find(table), std::string::npos) << table;
    EXPECT_LT(log.find("register input plugin"), log.find("startup finished."));

    const std::string ini = "\r\n" + run.readFile(run.dataFolder() / "tarvok2.ini");
    struct Expected {
        const char* section;
        std::vector<const char*> lines;
    };
    for (const Expected& e : {Expected{"Input", {"FileHandleMax=20"}},
             Expected{"Input.AVI/AVI2 File Reader", {"priority=2", "ext="}},
             Expected{"Input.Wave File Reader", {"priority=3", "ext=wav,bwf"}}}) {
        const size_t section = ini.find(std::string("\r\n[") + e.section + "]\r\n");
        ASSERT_NE(section, std::string::npos) << e.section << "\n" << ini;
        const std::string body = ini.substr(section, ini.find("\r\n[", section + 2) - section) + "\r\n";
        for (const char* line : e.lines)
            EXPECT_NE(body.find(std::string("\r\n") + line + "\r\n"), std::string::npos) << line << "\n" << ini;
    }
}
