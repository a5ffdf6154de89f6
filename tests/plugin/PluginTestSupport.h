#pragma once
// Shared pieces of the reader tests: the ffmpeg fixtures of the media tests, ffprobe's
// answers about a file, a reader of made-up files that counts its opens, and little-endian
// patching of RIFF bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <sys/wait.h>
#include <vector>

#include "../media/MediaTestSupport.h"
#include "plugin/InputPlugin.h"
#include "plugin/InputService.h"
#include "system/Config.h"
#include "system/FileName.h"

namespace PluginTest {

using MediaTest::TempFolder;

// A reader test over ffmpeg-made fixtures: the user settings and a fresh input service for
// every test, and files opened for the test's media kind.
template <class Derived, int32_t Kind>
class ReaderFixtureTest : public MediaTest::FfmpegFixtureTest<Derived> {
protected:
    void SetUp() override
    {
        MediaTest::FfmpegFixtureTest<Derived>::SetUp();
        user = System::Config::acquireUserDocument();
        service = std::make_unique<Plugin::InputService>();
    }
    void TearDown() override
    {
        service.reset();
        user.reset();
    }
    std::shared_ptr<Plugin::InputFile> open(const std::string& path)
    {
        return service->openInputFile(System::Utf8ToWide(path), Kind);
    }

    std::shared_ptr<System::IniFile> user;
    std::unique_ptr<Plugin::InputService> service;
};

// Runs a tool with an argument vector (never a shell) and gives its standard output.
inline std::string runCapture(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

// What ffprobe reads of a file's first video stream: "frames,width,height,rate".
inline std::string probeVideo(const std::string& path)
{
    std::string out = runCapture({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
        "stream=nb_read_frames,width,height,r_frame_rate", "-of", "csv=p=0", path});
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ','))
        out.pop_back();
    return out;
}

inline uint32_t get32(const std::string& s, size_t at)
{
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}
inline void put32(std::string& s, size_t at, uint32_t v) { std::memcpy(s.data() + at, &v, 4); }
inline void put16(std::string& s, size_t at, uint16_t v) { std::memcpy(s.data() + at, &v, 2); }

// Offset of the first chunk header with the id (the four bytes), or npos.
inline size_t findId(const std::string& s, const char* id, size_t from = 0) { return s.find(std::string(id, 4), from); }

// A reader of made-up files: open(path, track) decides; counts its opens.
class FakePlugin : public Plugin::InputPlugin {
public:
    using Open = std::function<std::shared_ptr<Plugin::InputFile>(const std::u16string& path, int32_t track)>;
    FakePlugin(const char16_t* name, const std::u16string& filter, int32_t kind, Open open)
        : InputPlugin(name, filter, kind), open(std::move(open))
    {
    }
    std::shared_ptr<Plugin::InputFile> openFile(const std::u16string& path, int32_t track) override
    {
        ++opens;
        return open(path, track);
    }
    int opens = 0;

private:
    Open open;
};

// A made-up open file.
class FakeFile : public Plugin::InputFile {
public:
    FakeFile(int32_t flags, int32_t frames, int32_t rate = 30, int32_t scale = 1)
    {
        info.flags = flags;
        info.frameCount = frames;
        info.rate = rate;
        info.scale = scale;
    }
};

} // namespace PluginTest
