// The plugin information dialog through the real program: every loaded kind with its
// information text, script modules among them, in the order of the kinds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/ProgramRun.h"
#include "platform/os/FileTrust.h"

namespace fs = std::filesystem;

TEST(PluginInformationProgram, ScriptModulesShowBetweenFilterAndGeneralPlugins)
{
    TestSupport::ProgramRun program;
    std::string trust;
    // Each call copies one sample and appends its section to trust, so both calls have to come
    // before module.ini is written from that string.
    auto install = [&](const std::string& sample, const std::string& folder) {
        const fs::path target = program.dataFolder() / folder / sample;
        fs::create_directories(target.parent_path());
        // Set explicitly so that the result does not depend on the umask: a plugin folder that
        // others can write would be refused.
        fs::permissions(target.parent_path(), fs::perms::owner_all);
        fs::copy_file(fs::path(TARVOK2_SAMPLE_DIR) / sample, target, fs::copy_options::overwrite_existing);
        fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        // The digest is taken from the installed copy, the file the program will load.
        trust += "[" + sample + "]\r\ntrust=1\r\nsha256=" + Platform::sha256OfFile(target.string()) + "\r\n";
    };
    install("filter_sample.tvf2", "Plugin");
    install("module_sample.mod2", "Script");
    program.writeFile(program.dataFolder() / "module.ini", trust);
    program.writeFile(program.dataFolder() / "tarvok2.ini", "[Logger]\r\nFileLogLevel=2\r\n");
    // The answer is a menu path, the outer entry first, that leads to the dialog.
    program.writeFile(program.root / "answers.json", R"([{"menu": ["その他", "プラグイン情報"]}])");
    program.environment.insert("TARVOK2_AUTOMATION_ANSWERS", QString::fromStdString((program.root / "answers.json").string()));
    // The trust file, the settings and the environment all have to be in place by now, because the
    // program reads them in its own process.
    program.start();
    ASSERT_TRUE(program.waitForExit(120000)) << program.standardError();
    const std::string log = program.allLogText(program.dataFolder() / "Log");
    // One search string spans the title and both entries, so the filter has to stand directly
    // under the title and the script module directly after it.
    EXPECT_NE(log.find("automation dialog [プラグイン情報]\nSample Brightness 1.0\tフィルタプラグイン\n"
                       "module_sample 1.0\tスクリプトモジュール\n"),
        std::string::npos)
        << log;
}
