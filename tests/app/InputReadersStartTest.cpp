// The input service as the real program starts it: the built-in readers register in their
// order, claim their extensions, and write their settings back at the end; a trusted reader
// plugin that cannot be loaded is reported and left out, and start-up goes on.
#include <gtest/gtest.h>
#include <filesystem>
#include <vector>

#include "app/ProgramRun.h"
#include "platform/os/FileTrust.h"

using TestSupport::ProgramRun;

TEST(InputReadersStart, BuiltinReadersRegisterInOrderAndKeepTheirSettings)
{
    ProgramRun run;
    run.writeFile(run.dataFolder() / "tarvok2.ini",
        "[Logger]\r\nFileLogLevel=2\r\n[Input.Wave File Reader]\r\next=wav,bwf\r\n");
    namespace fs = std::filesystem;
    const fs::path folder = run.dataFolder() / "Plugin", broken = folder / "broken.tvi2";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    run.writeFile(broken, "not a shared library");
    fs::permissions(broken, fs::perms::owner_read | fs::perms::owner_write);
    run.writeFile(run.dataFolder() / "module.ini",
        "[broken.tvi2]\r\ntrust=1\r\nsha256=" + Platform::sha256OfFile(broken.string()) + "\r\n");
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
    // The error box (its text logged in automation mode) names the reader's class, before
    // the tables are built without it.
    const size_t failed = log.find("failed to register input plugin. [Plugin::ExternalInputPlugin]");
    EXPECT_NE(failed, std::string::npos) << log;
    EXPECT_LT(failed, log.find("[Video] bmp -> [Uncompressed Image File Reader]"));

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
