/*
 * Stands in for the render workers with pictures and sound computed from frame, pixel and sample
 * numbers, so a test can work out any expected byte again instead of storing it. A job built from
 * sceneOf pulls its frames from a FakeSource and writes into a TempFolder; the result is then read
 * back as bytes or handed to an outside tool through run. ThreadLogCapture collects what is logged
 * meanwhile from any thread, and has to exist before the service whose first lines a test wants to
 * see.
 */
#pragma once
// Frames and sound made up by the test in place of the render workers, a folder of the
// test's own, and the ffmpeg tools run as the oracle of what a player reads.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "media/ImageBuffer.h"
#include "media/RawAudioBuffer.h"
#include "platform/os/LogHook.h"
#include "plugin/OutputFile.h"
#include "system/Log.h"

namespace OutputTest {

// The byte of pixel (x, y), channel c, of frame f: varied enough that a row flip, a channel
// swap or a frame mix-up shows.
inline uint8_t pixelByte(int32_t f, int32_t x, int32_t y, int32_t c)
{
    // Frame 10 starts with 290 & 0xFF = 34 and frame 11 with 63. As 29 is odd, frames differ at a
    // given byte until the pattern repeats after 256 of them.
    return uint8_t((x * 7 + y * 13 + f * 29 + c * 61 + (x * y) % 5) & 0xFF);
}

// Takes the sample's number within the scene, not within its frame, so a lost or doubled sample at
// a frame border shifts everything after it. Values run from -10000 to 9999 for n from 0 up.
inline int16_t sampleValue(int64_t n, int32_t channel) { return int16_t(((n * 37 + channel * 1009) % 20000) - 10000); }

// Deterministic frame source that also records what the job asked of it. Frames listed in the
// missing sets come back as null, like a render that failed.
class FakeSource : public Plugin::OutputFrameSource {
public:
    int32_t audioRate = 48000;
    int32_t rate = 30;
    int32_t scale = 1;
    std::set<int32_t> missingVideo;
    std::set<int32_t> missingAudio;
    // Runs before a frame's picture is handed out (tests cancel or fail from here).
    std::function<void(int32_t frame)> onVideo;
    std::atomic<int32_t> resets{0};
    uint32_t videoDepth = 1;
    uint32_t audioDepth = 1;
    std::vector<int32_t> videoFrames;
    // Handed out for every frame when set (large frames need no drawing each time).
    std::shared_ptr<Media::ImageBuffer> constantImage;

    // Only the depths go back to 1; the recorded frames and the missing sets stay, so a job's own
    // reset does not wipe what a test prepared.
    void reset() override
    {
        ++resets;
        videoDepth = audioDepth = 1;
    }
    // Stored as given, without a clamp, so a test sees the value the job passed on.
    void setVideoDepth(uint32_t d) override { videoDepth = d; }
    void setAudioDepth(uint32_t d) override { audioDepth = d; }

    static std::shared_ptr<Media::ImageBuffer> makeImage(int32_t frame, int32_t format, int32_t width, int32_t height)
    {
        auto image = Media::ImageBuffer::makeShared(format, width, height);
        // Bytes per pixel: 2 for format 107, 8 for 10 and 11, and 4 for any other. A format of
        // another size needs its own case, or the rows are filled to the wrong length.
        const int32_t bytes = format == 107 ? 2 : format == 10 || format == 11 ? 8 : 4;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width * bytes; ++x)
                image->row(y)[x] = pixelByte(frame, x / bytes, y, x % bytes);
        return image;
    }

    std::shared_ptr<Media::ImageBuffer> video(int32_t frame, int32_t, int32_t format, bool) override
    {
        // The request is recorded even when it fails. The hook runs before the missing set is
        // looked up, so it can still make this very frame fail.
        videoFrames.push_back(frame);
        if (onVideo)
            onVideo(frame);
        if (missingVideo.count(frame))
            return nullptr;
        if (constantImage)
            return constantImage;
        return makeImage(frame, format, width, height);
    }

    // Rounds audioRate * frame * scale / rate to the nearest sample. At 30 fps each frame starts
    // 1600 samples after the last; at 30000/1001 frames 1 and 2 start at 1602 and 3203. The cast
    // comes first so that long scenes do not overflow 32 bits.
    int64_t firstSample(int64_t frame) const { return (int64_t(audioRate) * frame * scale * 2 + rate) / (2 * rate); }

    std::shared_ptr<Media::RawAudioBuffer> audio(int32_t frame, int32_t, uint32_t tag) override
    {
        if (missingAudio.count(frame))
            return nullptr;
        auto raw = std::make_shared<Media::RawAudioBuffer>();
        const int64_t first = firstSample(frame);
        // Taking the length from the next frame's start leaves no gap or overlap when lengths
        // vary, as with 1602 and then 1601 samples.
        const int64_t count = firstSample(frame + 1) - first;
        raw->formatTag = tag;
        raw->channels = 2;
        raw->bitsPerSample = tag == 3 ? 32 : 16;
        // Two channels of bits / 8 bytes each: 8 for float samples, 4 for 16-bit ones.
        raw->blockAlign = raw->bitsPerSample / 4;
        raw->samples = uint32_t(count);
        raw->data.allocMemory(size_t(count) * raw->blockAlign, 64);
        for (int64_t n = 0; n < count; ++n) {
            for (int32_t c = 0; c < 2; ++c) {
                const int16_t v = sampleValue(first + n, c);
                if (tag == 3) {
                    const float f = float(v) / 32768.0f;
                    std::memcpy(raw->data.data() + n * 8 + c * 4, &f, 4);
                } else {
                    std::memcpy(raw->data.data() + n * 4 + c * 2, &v, 2);
                }
            }
        }
        return raw;
    }

    // Size of the pictures made here, independent of the scene's, so a test with another scene
    // size sets both.
    int32_t width = 64;
    int32_t height = 48;
};

inline Plugin::OutputFile::SceneInfo sceneOf(int32_t frames, int32_t width = 64, int32_t height = 48)
{
    Plugin::OutputFile::SceneInfo scene;
    scene.width = width;
    scene.height = height;
    scene.rate = 30;
    scene.scale = 1;
    scene.audioRate = 48000;
    // The last frame is inclusive: 10 frames give 9.
    scene.lastFrame = frames - 1;
    return scene;
}

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvok2-out-XXXXXX").string();
        // mkdtemp fills in the X's within the string itself, so afterwards pattern holds the real
        // name. On failure path stays empty.
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        // The error_code form reports a failed removal without throwing from the destructor.
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            out.push_back(entry.path().filename().string());
        // Directory order is unspecified, so sorting lets tests compare whole lists.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::filesystem::path path;
};

inline std::u16string wide(const std::filesystem::path& path) { return path.u16string(); }

inline std::string readAll(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeAll(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Runs a command (the test's own fixed text, paths quoted) and returns its standard output.
inline std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        // Appends by length, so zero bytes in the output survive. The exit status is not passed
        // on; a command that fails to start gives an empty string.
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// Keeps spaces and $ from the shell; the path must not contain a single quote itself.
inline std::string quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

inline uint32_t u32At(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    // Copied because the offset may be unaligned; read in the machine's byte order. The caller
    // makes sure four bytes are there.
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Log lines of any thread.
struct ThreadLogCapture {
    struct Line {
        int level;
        std::string source;
        std::string text;
    };
    std::mutex mutex;
    std::vector<Line> lines;
    ThreadLogCapture()
    {
        System::Log::setSink([this](const System::Log::Type& type, const char* source, const char* text) {
            std::lock_guard lock(mutex);
            lines.push_back({type.level, source, text});
        });
        // The platform layer's lines (message boxes, dialogs) reach the log through its hook.
        Platform::setLogHook([this](int level, const char* source, const std::string& text) {
            std::lock_guard lock(mutex);
            lines.push_back({level, source, text});
        });
    }
    ~ThreadLogCapture()
    {
        // Clears both hooks rather than restoring earlier ones, so captures must not be nested.
        System::Log::setSink({});
        Platform::setLogHook({});
    }
    bool has(const std::string& text)
    {
        std::lock_guard lock(mutex);
        for (const auto& line : lines)
            if (line.text.find(text) != std::string::npos)
                return true;
        return false;
    }
    int levelOf(const std::string& text)
    {
        std::lock_guard lock(mutex);
        for (const auto& line : lines)
            if (line.text.find(text) != std::string::npos)
                return line.level;
        // No matching line gives 0, which fails a comparison with the levels 2 and 3 the tests
        // expect.
        return 0;
    }
};

} // namespace OutputTest
