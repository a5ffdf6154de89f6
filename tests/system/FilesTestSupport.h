#pragma once
// Shared pieces of the file, INI and configuration tests: a fresh folder per test, the
// variable table pointed into it, a log catcher and a comma-decimal numeric locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

extern char** environ;

namespace FilesTest {

inline std::string makeTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvok2-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

inline void writeBytes(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::u16string wide(const std::string& s) { return System::Utf8ToWide(s); }

// Every log line while alive.
class LogCatcher {
public:
    struct Line {
        std::string type;
        std::string source;
        std::string text;
    };
    LogCatcher()
    {
        System::Log::setSink([this](const System::Log::Type& type, const char* source, const char* text) {
            std::lock_guard lock(mutex);
            lines.push_back({type.name, source, text});
        });
    }
    ~LogCatcher() { System::Log::setSink({}); }
    std::vector<Line> of(const char* type) const
    {
        std::lock_guard lock(mutex);
        std::vector<Line> out;
        for (const auto& line : lines)
            if (line.type == type)
                out.push_back(line);
        return out;
    }
    void clear()
    {
        std::lock_guard lock(mutex);
        lines.clear();
    }

private:
    mutable std::mutex mutex;
    std::vector<Line> lines;
};

// A test folder with an installation and a per-user data folder, the variable table
// pointing into it; everything goes again at the end.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = makeTempFolder();
        install = root + "/install";
        std::filesystem::create_directories(install);
        System::FileName::setVariableList(System::FileName::buildVariableList(wide(install), wide(root + "/user")));
        data = root + "/user";
    }
    void TearDown() override
    {
        System::FileName::setVariableList({});
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string root, install, data;
};

// LC_NUMERIC with "," as the decimal point while alive. Uses an installed German locale,
// else builds a tiny one with localedef; active() is false when neither works.
class CommaDecimalLocale {
public:
    CommaDecimalLocale()
    {
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
            ok = true;
            return;
        }
        folder = makeTempFolder();
        writeBytes(folder + "/comma.src",
            "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\ngrouping 3;3\nEND LC_NUMERIC\n");
        std::string source = folder + "/comma.src";
        std::string target = folder + "/comma";
        const char* argv[] = {"localedef", "-c", "-i", source.c_str(), "-f", "ANSI_X3.4-1968", target.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        if (posix_spawnp(&pid, "localedef", &actions, nullptr, const_cast<char**>(argv), environ) == 0) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            ::setenv("LOCPATH", folder.c_str(), 1);
            ok = std::setlocale(LC_NUMERIC, "comma") != nullptr;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CommaDecimalLocale()
    {
        std::setlocale(LC_NUMERIC, "C");
        ::unsetenv("LOCPATH");
        if (!folder.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
    }
    bool active() const { return ok; }

private:
    bool ok = false;
    std::string folder;
};

} // namespace FilesTest
