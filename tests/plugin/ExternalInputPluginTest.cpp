// Input plugins as readers: what the table and a file's description must hold, tracks,
// frames through the staging buffer, one-second audio blocks and the time mapping.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "OutputTestSupport.h"
#include "plugin/ExternalInputPlugin.h"
#include "plugin/InputService.h"
#include "system/Config.h"

using OutputTest::ThreadLogCapture;

namespace {

// The four bytes in memory order are Y, U, Y, 2: the first character sits in the lowest byte,
// 0x59.
constexpr uint32_t kYUY2 = 0x32595559;

// The made-up plugin: one open file at a time, described as each test says.
struct FakeFile {
    // Tests add 0x10 here to claim the plugin's own time mapping. The table has a flag of its own,
    // where 0x20 announces track selection.
    int32_t flag = 1 | 2;
    // A 24-bit picture of 4 by 2 pixels. A row is 4 * 3 = 12 bytes, already a multiple of four, so
    // the DIB has no padding and the whole frame is 24 bytes.
    BITMAPINFOHEADER video{40, 4, 2, 1, 24, 0, 0, 0, 0, 0, 0};
    // 16-bit stereo PCM at 8000 Hz: one sample of both channels takes 4 bytes, which gives 32000
    // bytes a second.
    WAVEFORMATEX audio{1, 2, 8000, 32000, 4, 16, 0};
    // 100 frames at 30/1 per second, and 80000 samples, which are 10 seconds at 8000 Hz.
    int32_t rate = 30, scale = 1, frames = 100, samples = 80000;
    int32_t videoTracks = 0, audioTracks = 0;
    int32_t answerTrack = -2; // what set_track answers; -2: the index asked
    bool halfAudio = false;
    // Indexes passed to set_track in the order they came; queries with a negative index are not
    // recorded.
    std::vector<int> selected;
    // Start and length of each read_audio call, counted in samples per channel.
    std::vector<std::pair<int, int>> audioReads;
    int opens = 0, closes = 0, frameRead = -1;
} fake;

// Its address is the non-null handle that func_open returns. The callbacks ignore the handle they
// are given, so every open shares the one state in fake.
int handleValue = 1;

// The table holds plain function pointers, so its lambdas can capture nothing and reach the test's
// settings through the global fake.
INPUT_PLUGIN_TABLE makeTable()
{
    INPUT_PLUGIN_TABLE t{};
    t.flag = 1 | 2;
    t.name = u"Fake Reader";
    t.file_filter = u"Fake (*.fak)\0*.fak\0";
    t.information = u"fake reader 1.0";
    t.func_open = [](const char16_t*) -> void* {
        ++fake.opens;
        return &handleValue;
    };
    t.func_close = [](void*) {
        ++fake.closes;
        return true;
    };
    // The two format pointers lead into fake itself, so a test shapes the description by changing
    // fake before it opens the file.
    t.func_info_get = [](void*, INPUT_INFO* info) {
        info->flag = fake.flag;
        info->rate = fake.rate;
        info->scale = fake.scale;
        info->frame_count = fake.frames;
        info->video_format = &fake.video;
        info->audio_sample_count = fake.samples;
        info->audio_format = &fake.audio;
        return true;
    };
    t.func_read_video = [](void*, int frame, void* buffer) {
        fake.frameRead = frame;
        // Bottom-up rows: the first row in memory is the picture's last.
        std::memset(buffer, 0x11, 12);
        // The second row starts at byte 12. The different fill values let a test tell whether the
        // rows were turned over.
        std::memset(static_cast<uint8_t*>(buffer) + 12, 0x22, 12);
        return 24;
    };
    t.func_read_audio = [](void*, int start, int length, void* buffer) {
        fake.audioReads.emplace_back(start, length);
        // With halfAudio the plugin delivers fewer samples than asked and says so in its return
        // value; the rest of the buffer is left untouched.
        const int filled = fake.halfAudio ? length / 2 : length;
        // Two channels are interleaved, so filled samples take filled * 2 values. 16384 of 32768
        // reads back as 0.5.
        auto* samples = static_cast<int16_t*>(buffer);
        for (int i = 0; i < filled * 2; ++i)
            samples[i] = 16384;
        return filled;
    };
    t.func_set_track = [](void*, int type, int index) {
        // A negative index asks for the number of tracks: type 0 is video, anything else is audio.
        // Other indexes select a track, and the return value names the track really selected.
        if (index < 0)
            return type == 0 ? fake.videoTracks : fake.audioTracks;
        fake.selected.push_back(index);
        return fake.answerTrack == -2 ? index : fake.answerTrack;
    };
    return t;
}

class ExternalInputPluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document = System::Config::acquireUserDocument();
        // fake outlives each test, so its counters and settings must go back to the defaults
        // before the next one.
        fake = {};
        table = makeTable();
    }
    void TearDown() override { document.reset(); }

    // Builds a new plugin from the fixture's table on each call, so a test must change table and
    // fake before it opens.
    std::shared_ptr<Plugin::InputFile> open(int32_t track = 0)
    {
        auto plugin = std::make_shared<Plugin::ExternalInputPlugin>(&table, nullptr);
        return plugin->openFile(u"/media/a.fak", track);
    }

    std::shared_ptr<System::IniFile> document;
    INPUT_PLUGIN_TABLE table{};
};

} // namespace

TEST_F(ExternalInputPluginTest, TableGivesTheReader)
{
    // The table's flag is only 1 | 2; the 4 expected in getKind() comes from having a func_config.
    table.func_config = [](void*, void*) { return true; };
    Plugin::ExternalInputPlugin plugin(&table, nullptr);
    EXPECT_EQ(plugin.getName(), u"Fake Reader");
    EXPECT_EQ(plugin.getInformation(), u"fake reader 1.0");
    EXPECT_EQ(plugin.getKind(), 1 | 2 | 4);
    // The pattern "*.fak" in the filter is reduced to the bare extension.
    EXPECT_EQ(plugin.getExtensionList(), std::vector<std::u16string>{u"fak"});
}

TEST_F(ExternalInputPluginTest, TablesMissingWhatTheirKindsCallAreRefused)
{
    struct Case {
        const char* reason;
        std::function<void(INPUT_PLUGIN_TABLE&)> spoil;
    } cases[] = {
        {"invalid input plugin flag", [](INPUT_PLUGIN_TABLE& t) { t.flag = 0x10; }},
        {"func_open", [](INPUT_PLUGIN_TABLE& t) { t.func_open = nullptr; }},
        {"func_info_get", [](INPUT_PLUGIN_TABLE& t) { t.func_info_get = nullptr; }},
        {"func_read_video", [](INPUT_PLUGIN_TABLE& t) { t.func_read_video = nullptr; }},
        {"func_read_audio", [](INPUT_PLUGIN_TABLE& t) { t.func_read_audio = nullptr; }},
        {"func_set_track", [](INPUT_PLUGIN_TABLE& t) {
             // The table made above does not claim track selection. The missing function matters
             // only once 0x20 is set, so both changes are needed.
             t.flag |= 0x20;
             t.func_set_track = nullptr;
         }},
        {"invalid plugin name", [](INPUT_PLUGIN_TABLE& t) { t.name = u"a\nb"; }},
    };
    for (const Case& c : cases) {
        INPUT_PLUGIN_TABLE spoilt = makeTable();
        c.spoil(spoilt);
        // The constructor must throw, so reaching the line after it is the failure. The reason is
        // looked for as a part of the message, which leaves the rest of the wording free.
        try {
            Plugin::ExternalInputPlugin plugin(&spoilt, nullptr);
            ADD_FAILURE() << c.reason;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // The same kind of refusal through the service: the exception from the factory does not reach
    // the caller, the list stays empty and the failure is logged.
    Plugin::InputService service{Plugin::InputService::NoBuiltins{}};
    INPUT_PLUGIN_TABLE empty = makeTable();
    empty.flag = 0;
    ThreadLogCapture log;
    service.registerPlugin("Plugin::ExternalInputPlugin",
        [&] { return std::make_shared<Plugin::ExternalInputPlugin>(&empty, nullptr); });
    EXPECT_TRUE(service.getPluginList().empty());
    EXPECT_TRUE(log.has("failed to register input plugin. [Plugin::ExternalInputPlugin]"));
}

TEST_F(ExternalInputPluginTest, OpenedFileTakesItsDescription)
{
    auto file = open();
    ASSERT_TRUE(file);
    const auto& info = file->getInfo();
    EXPECT_EQ(info.flags, 1 | 2);
    // Format 88 is what a 24-bit BI_RGB picture becomes.
    EXPECT_EQ(std::make_tuple(info.width, info.height, info.format, info.frameCount), std::make_tuple(4, 2, 88, 100));
    EXPECT_EQ(std::make_tuple(info.formatTag, info.channels, info.sampleRate, info.bitsPerSample),
        std::make_tuple(1, 2, 8000, 16));
    // Without 0x20 in the table's flag the file counts as one track of each sort, although fake
    // would answer 0 for both.
    EXPECT_EQ(std::make_tuple(info.videoTracks, info.audioTracks), std::make_tuple(1, 1));
    // Dropping the last reference to the file closes the plugin's handle.
    file.reset();
    EXPECT_EQ(fake.closes, 1);
}

// Each description that the program cannot read fails the open and closes the handle.
TEST_F(ExternalInputPluginTest, DescriptionsOutsideWhatTheProgramReadsFailTheOpen)
{
    struct Case {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"16-bit BI_RGB", [] { fake.video.biBitCount = 16; }},
        {"unknown FourCC", [] { fake.video.biCompression = 0x34363248; }},
        {"width 0", [] { fake.video.biWidth = 0; }},
        {"width 16385", [] { fake.video.biWidth = 16385; }},
        {"negative height", [] { fake.video.biHeight = -2; }},
        {"rate 0", [] { fake.rate = 0; }},
        {"scale 0", [] { fake.scale = 0; }},
        {"no frames", [] { fake.frames = 0; }},
        {"audio tag 2", [] { fake.audio.wFormatTag = 2; }},
        {"3 channels", [] { fake.audio.nChannels = 3; }},
        {"0 channels", [] { fake.audio.nChannels = 0; }},
        {"8 bits", [] { fake.audio.wBitsPerSample = 8; }},
        {"float of 16 bits", [] {
             fake.audio.wFormatTag = 3;
             fake.audio.wBitsPerSample = 16;
         }},
        {"sample rate 0", [] { fake.audio.nSamplesPerSec = 0; }},
        {"negative sample count", [] { fake.samples = -1; }},
        {"own time mapping without its function", [] { fake.flag |= 0x10; }},
    };
    for (const Case& c : cases) {
        // Starts each case from a valid description, so that the one spoilt value is the reason
        // for the refusal and closes counts from zero.
        fake = {};
        c.spoil();
        ThreadLogCapture log;
        // func_open has already succeeded when the description is refused, so the handle must be
        // closed although the caller gets no file.
        EXPECT_FALSE(open()) << c.what;
        EXPECT_EQ(fake.closes, 1) << c.what;
        EXPECT_TRUE(log.has("INPUT_INFO refused")) << c.what;
    }
    // The accepted formats besides 24-bit: 32-bit BI_RGB gives 87 and YUY2 gives 107.
    fake = {};
    fake.video.biBitCount = 32;
    auto file = open();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getInfo().format, 87);
    fake.video = {40, 4, 2, 1, 16, kYUY2, 0, 0, 0, 0, 0};
    EXPECT_EQ(open()->getInfo().format, 107);
}

TEST_F(ExternalInputPluginTest, TracksAreCountedAndSelected)
{
    table.flag |= 0x20;
    fake.videoTracks = 3;
    fake.audioTracks = 2;
    // Track 5 lies past both counts, and the last track of each sort is selected: 2 of the three
    // video tracks, then 1 of the two audio tracks.
    auto file = open(5);
    ASSERT_TRUE(file);
    EXPECT_EQ(fake.selected, (std::vector<int>{2, 1}));
    EXPECT_EQ(file->getInfo().flags & 4, 4);
    EXPECT_EQ(std::make_tuple(file->getInfo().videoTracks, file->getInfo().audioTracks), std::make_tuple(3, 2));

    // Only fake is reset; table keeps 0x20, so tracks are still selected. The plugin answers 0
    // when asked for 1, and this mismatch fails the open and closes the handle.
    fake = {};
    fake.videoTracks = 3;
    fake.answerTrack = 0;
    EXPECT_FALSE(open(1));
    EXPECT_EQ(fake.closes, 1);
}

TEST_F(ExternalInputPluginTest, FramesComeThroughTheStagingBuffer)
{
    auto file = open();
    auto image = file->readVideo(7);
    ASSERT_TRUE(image);
    EXPECT_EQ(fake.frameRead, 7);
    EXPECT_EQ(image->format(), 88);
    // The DIB's first row in memory is the picture's bottom row.
    EXPECT_EQ(image->row(0)[0], 0x22);
    EXPECT_EQ(image->row(1)[0], 0x11);
}

TEST_F(ExternalInputPluginTest, AudioBlocksAreOneSecondFromTheirStart)
{
    fake.halfAudio = true;
    auto file = open();
    auto block = file->readAudio(2);
    ASSERT_TRUE(block);
    // Block 2 starts after two seconds of 8000 samples, at 16000, and is read in a single call.
    EXPECT_EQ(fake.audioReads, (std::vector<std::pair<int, int>>{{16000, 8000}}));
    // The plugin filled 4000 of the 8000 samples. The block keeps its full second: sample 3999 is
    // the last with sound and everything from 4000 on is silent.
    ASSERT_EQ(block->getSamples(), 8000);
    EXPECT_FLOAT_EQ(block->getChannel(0)[3999], 0.5f);
    EXPECT_FLOAT_EQ(block->getChannel(0)[4000], 0.0f);
    EXPECT_FLOAT_EQ(block->getChannel(1)[7999], 0.0f);
}

// A block whose first sample lies past what the plugin's 32-bit start can name is silent
// rather than read from a wrapped-around position.
TEST_F(ExternalInputPluginTest, AudioBlocksPastThe32BitStartAreSilent)
{
    fake.audio.nSamplesPerSec = 768000;
    fake.audio.nAvgBytesPerSec = 768000 * 4;
    auto file = open();
    // 2147483647 / 768000 is 2796 whole seconds, so last is 2795 and its start, 2146560000, still
    // fits in an int.
    const int32_t last = INT_MAX / 768000 - 1;
    file->readAudio(last);
    ASSERT_EQ(fake.audioReads.size(), 1u);
    EXPECT_EQ(fake.audioReads[0].first, last * 768000);
    // Block 2797 would start at 2148096000, above INT_MAX. The read count stays at 1, so the
    // plugin is not called, yet a block comes back.
    auto block = file->readAudio(last + 2);
    EXPECT_EQ(fake.audioReads.size(), 1u);
    ASSERT_TRUE(block);
    EXPECT_FLOAT_EQ(block->getChannel(0)[0], 0.0f);
}

TEST_F(ExternalInputPluginTest, TimeMapsToFramesWithinTheFile)
{
    auto file = open();
    // At 30 frames a second, 1.5 s is frame 45. 10 s would be frame 300 and is held to the last
    // frame, 99; -1 s is held to 0.
    struct Case {
        double seconds;
        int32_t frame;
    } cases[] = {{1.5, 45}, {10, 99}, {-1, 0}, {0, 0}, {3.3, 99}};
    for (const Case& c : cases)
        EXPECT_EQ(file->timeToFrame(c.seconds), c.frame) << c.seconds;

    // The flag in the file's description and the function in the table belong together; both must
    // be set before the open. The claim shows up as bit 8 in the flags of the opened file.
    fake.flag |= 0x10;
    table.func_time_to_frame = [](void*, double time) { return int(time * 1000); };
    auto own = open();
    EXPECT_EQ(own->getInfo().flags & 8, 8);
    // 1500 is far past the file's 100 frames: the plugin's own answer is not held to the frame
    // count.
    EXPECT_EQ(own->timeToFrame(1.5), 1500);
}
