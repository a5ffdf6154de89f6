/*
 * Checks how the data folder is derived from the environment, with variables swapped per case and
 * put back afterwards, and how nested folders are made on disk, with errno values as results.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>

#include "platform/os/Folders.h"

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name(name)
    {
        // The old value is copied because changing the variable can invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv(name))
            saved = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // An empty saved means the variable was unset before, so it is unset again rather than left
    // empty.
    ~ScopedEnv() { saved ? ::setenv(name, saved->c_str(), 1) : ::unsetenv(name); }

private:
    // Only the pointer is kept, so the name must outlive the scope; string literals do.
    const char* name;
    std::optional<std::string> saved;
};

TEST(FoldersTest, DataHomeFollowsTheXdgRules)
{
    // A relative, empty or unset XDG value falls back to HOME, whose trailing slash is not
    // doubled.
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/xdg/data", "/home/u", "/xdg/data"},
        {"relative/data", "/home/u", "/home/u/.local/share"},
        {"", "/home/u/", "/home/u/.local/share"},
        {nullptr, "/home/u", "/home/u/.local/share"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(Platform::dataHome(), c.expected);
    }
}

TEST(FoldersTest, MakesFoldersWithTheirParents)
{
    std::string root = (std::filesystem::temp_directory_path() / "tarvok2-folders-XXXXXX").string();
    // mkdtemp rewrites the X's inside root, so paths are built from it only afterwards.
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    const std::string deep = root + "/a/b/c";
    EXPECT_EQ(Platform::makeFolders(deep, 0700), 0);
    EXPECT_EQ(Platform::makeFolders(deep + "/", 0700), 0) << "an existing folder is fine";
    struct stat st;
    ASSERT_EQ(::stat((root + "/a").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The temporary stream closes at the end of this statement, leaving a regular file in the way.
    std::ofstream(root + "/file") << "x";
    EXPECT_EQ(Platform::makeFolders(root + "/file", 0700), ENOTDIR);
    EXPECT_NE(Platform::makeFolders(root + "/file/sub", 0700), 0);
    EXPECT_NE(Platform::executablePath().find("platform_tests"), std::string::npos);
    std::filesystem::remove_all(root);
}

} // namespace
