#pragma once
// Fixtures of the media tests: a fresh folder, the ffmpeg command line run with an
// argument vector (never a shell) to make media files and reference decodes, a RIFF
// chunk finder and picture comparison.
#include <cerrno>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <unistd.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "../system/FilesTestSupport.h"

namespace MediaTest {

using FilesTest::makeTempFolder;
using FilesTest::wide;

struct TempFolder {
    std::string path = makeTempFolder();
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

inline std::string readFile(const std::string& path) { return FilesTest::readBytes(path); }
inline void writeFile(const std::string& path, std::string_view bytes) { FilesTest::writeBytes(path, bytes); }

// Runs ffmpeg quietly with the arguments; true when it exits with 0. No file it writes
// may grow past 256 MB, whatever the arguments say.
inline bool runFfmpeg(std::vector<std::string> args)
{
    args.insert(args.begin(), {"ffmpeg", "-nostdin", "-v", "error", "-y"});
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        struct rlimit limit = {256u << 20, 256u << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, 1);
        execvp("ffmpeg", argv.data());
        _exit(127);
    }
    int status = 0;
    pid_t waited;
    do // a signal handler of the process under test (Qt's child watch) may cut the wait short
        waited = waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    if (waited != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool ffmpegAvailable()
{
    static const bool available = runFfmpeg({"-version"});
    return available;
}

#define REQUIRE_FFMPEG()                                                                  \
    do {                                                                                   \
        if (!MediaTest::ffmpegAvailable())                                                 \
            FAIL() << "the ffmpeg command line is not installed (tools/setup adds it)";    \
    } while (0)

// A test suite whose media files are made once, by Derived::makeFixtures(folder), before
// its first test; its tests skip without the ffmpeg command line.
template <class Derived>
class FfmpegFixtureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!ffmpegAvailable())
            return;
        folder = new TempFolder;
        made = Derived::makeFixtures(*folder);
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    void SetUp() override
    {
        REQUIRE_FFMPEG();
        ASSERT_TRUE(made) << "ffmpeg could not make the fixtures";
    }
    static inline TempFolder* folder = nullptr;
    static inline bool made = false;
};

// The body of the first chunk with the id, looking inside RIFF and LIST chunks.
inline std::string_view findChunk(std::string_view riff, std::string_view id)
{
    size_t pos = 0;
    while (pos + 8 <= riff.size()) {
        std::string_view chunk = riff.substr(pos, 4);
        uint32_t size;
        std::memcpy(&size, riff.data() + pos + 4, 4);
        std::string_view body = riff.substr(pos + 8, std::min<size_t>(size, riff.size() - pos - 8));
        if (chunk == id)
            return body;
        if ((chunk == "RIFF" || chunk == "LIST") && body.size() >= 4) {
            std::string_view inner = findChunk(body.substr(4), id);
            if (inner.data())
                return inner;
        }
        pos += 8 + size + (size & 1);
    }
    return {};
}

// Peak signal-to-noise ratio of two 8-bit pictures in dB (infinity when equal).
inline double psnr(const uint8_t* a, const uint8_t* b, size_t bytes)
{
    double sum = 0.0;
    for (size_t i = 0; i < bytes; ++i) {
        double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    if (sum == 0.0)
        return INFINITY;
    return 10.0 * std::log10(255.0 * 255.0 / (sum / double(bytes)));
}

} // namespace MediaTest
