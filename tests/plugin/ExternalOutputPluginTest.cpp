// Output plugins as writers: the table, the export's description and the five callbacks a
// plugin pulls the export through.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>

#include "OutputTestSupport.h"
#include "plugin/ExternalOutputPlugin.h"
#include "system/Config.h"

using namespace OutputTest;

namespace {

// Takes a literal of four characters and its ending zero, and puts the first character in the
// lowest byte. Each goes through uint8_t first, because a negative char would otherwise spread its
// sign over the higher bytes.
constexpr uint32_t fourCC(const char (&c)[5])
{
    return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16
        | uint32_t(uint8_t(c[3])) << 24;
}

// The plugin's whole export, set by each test; it runs inside func_output.
std::function<bool(OUTPUT_INFO*)> exportBody;
// A copy of the description that the plugin last received, for checks after save() has returned.
// Pointers in it are copied as they are, not what they point to.
OUTPUT_INFO seen{};

OUTPUT_PLUGIN_TABLE makeTable()
{
    OUTPUT_PLUGIN_TABLE t{};
    t.flag = 1 | 2;
    t.name = u"Fake Writer";
    t.file_filter = u"Fake (*.fak)\0*.fak\0";
    t.information = u"fake writer 1.0";
    // The description is stored before the body runs, so it can be checked whatever the body
    // answers.
    t.func_output = [](OUTPUT_INFO* info) {
        seen = *info;
        return exportBody(info);
    };
    return t;
}

class ExternalOutputPluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document = System::Config::acquireUserDocument();
        table = makeTable();
        seen = {};
        // exportBody is global and would otherwise keep the lambda of the test before, with
        // whatever that one captured.
        exportBody = [](OUTPUT_INFO*) { return true; };
    }
    void TearDown() override { document.reset(); }

    // The job is assigned to the member before save() runs, so callbacks can reach it during the
    // export and tests can read its state afterwards. Each call replaces the job of the call
    // before.
    bool save(const Plugin::OutputFile::SceneInfo& scene)
    {
        Plugin::ExternalOutputPlugin plugin(&table, nullptr);
        job = std::make_shared<Plugin::ExternalOutputFile>(scene, u"/out/a.fak", source, plugin);
        return job->save();
    }

    std::shared_ptr<System::IniFile> document;
    OUTPUT_PLUGIN_TABLE table{};
    FakeSource source;
    std::shared_ptr<Plugin::ExternalOutputFile> job;
};

} // namespace

TEST_F(ExternalOutputPluginTest, TableGivesTheWriter)
{
    table.func_get_config_text = [] { return u"quality 90"; };
    Plugin::ExternalOutputPlugin plugin(&table, nullptr);
    EXPECT_EQ(plugin.getName(), u"Fake Writer");
    EXPECT_EQ(plugin.getFlags(), 3u);
    EXPECT_EQ(plugin.getSettingText(), u"quality 90");
    // A config function adds 4 to the flags, turning 3 into 7. A null settings text is read as an
    // empty one.
    table.func_config = [](void*, void*) { return true; };
    table.func_get_config_text = [] { return static_cast<const char16_t*>(nullptr); };
    Plugin::ExternalOutputPlugin configurable(&table, nullptr);
    EXPECT_EQ(configurable.getFlags(), 7u);
    EXPECT_EQ(configurable.getSettingText(), u"");

    // The plus signs turn both lambdas into plain function pointers, which gives the list a single
    // element type.
    for (auto spoil : {+[](OUTPUT_PLUGIN_TABLE& t) { t.flag = 0; }, +[](OUTPUT_PLUGIN_TABLE& t) { t.func_output = nullptr; }}) {
        OUTPUT_PLUGIN_TABLE bad = makeTable();
        spoil(bad);
        EXPECT_THROW(Plugin::ExternalOutputPlugin(&bad, nullptr), std::runtime_error);
    }
}

TEST_F(ExternalOutputPluginTest, ExportIsDescribedFromTheSceneAndItsRange)
{
    auto scene = sceneOf(300, 1920, 1080);
    // Both ends of the range belong to it, so 100 to 199 are 100 frames.
    scene.rangeStart = 100;
    scene.rangeEnd = 199;
    EXPECT_TRUE(save(scene));
    EXPECT_EQ(seen.flag, 3);
    EXPECT_EQ(std::make_tuple(seen.width, seen.height, seen.rate, seen.scale), std::make_tuple(1920, 1080, 30, 1));
    EXPECT_EQ(seen.frame_count, 100);
    // 100 frames at 30 a second and 48000 Hz are 100 * 1600 = 160000 samples.
    EXPECT_EQ(std::make_tuple(seen.audio_rate, seen.audio_channels, seen.audio_sample_count),
        std::make_tuple(48000, 2, 160000));
    EXPECT_EQ(std::u16string(seen.save_path), u"/out/a.fak");
    // The read-ahead is set to 4 before the plugin runs.
    EXPECT_EQ(std::make_tuple(source.videoDepth, source.audioDepth), std::make_tuple(4u, 4u));
    // What the plugin's function returns becomes the result of save().
    exportBody = [](OUTPUT_INFO*) { return false; };
    EXPECT_FALSE(save(scene));
}

TEST_F(ExternalOutputPluginTest, FramesComeInTheAskedFormat)
{
    // bytes is width times bytes per pixel times height. 1920 * 3 = 5760 is a multiple of four, so
    // the 24-bit rows need no padding either.
    struct Case {
        uint32_t format;
        size_t bytes;
        int32_t pixelFormat;
    } cases[] = {
        {0, 1920u * 3 * 1080, 88},
        {fourCC("YUY2"), 1920u * 2 * 1080, 107},
        {fourCC("PA64"), 1920u * 8 * 1080, 11},
        {fourCC("HF64"), 1920u * 8 * 1080, 10},
        {fourCC("YC48"), 1920u * 6 * 1080, 13},
    };
    source.width = 1920;
    source.height = 1080;
    for (const Case& c : cases) {
        // The source image already has the pixel format that the plugin will ask for.
        source.constantImage = FakeSource::makeImage(0, c.pixelFormat, 1920, 1080);
        // Being static, these two can be used in the lambda without a capture. data is read after
        // save() has returned, while the fixture still holds the job.
        static uint32_t format;
        static void* data;
        format = c.format;
        exportBody = [](OUTPUT_INFO* info) {
            data = info->func_get_video(0, format);
            return true;
        };
        ASSERT_TRUE(save(sceneOf(5, 1920, 1080)));
        ASSERT_TRUE(data) << c.format;
        // The plugin gets the frame as the DIB of the format: biSizeImage bytes.
        Media::BitmapInfoHeader header{};
        // The expected bytes come from converting the same image to the DIB header of its format,
        // after checking that the header's size agrees with the table above.
        Media::ImageBuffer::getBitmapInfoHeader(header, c.pixelFormat, 1920, 1080);
        ASSERT_EQ(header.biSizeImage, c.bytes) << c.format;
        std::vector<uint8_t> expected(c.bytes);
        ASSERT_TRUE(source.constantImage->convertTo(header, expected.data(), expected.size()));
        EXPECT_EQ(std::memcmp(data, expected.data(), c.bytes), 0) << c.format;
    }
}

TEST_F(ExternalOutputPluginTest, FramesAreClampedToTheExportAndRefusedFormatsGiveNothing)
{
    auto scene = sceneOf(50);
    // Ten frames, 10 to 19. The plugin counts from 0, so its frame 3 is scene frame 13.
    scene.rangeStart = 10;
    scene.rangeEnd = 19;
    exportBody = [](OUTPUT_INFO* info) {
        // -5 is held to frame 0 of the export and 500 to frame 9, which are scene frames 10 and
        // 19.
        info->func_get_video(-5, 0);
        info->func_get_video(3, 0);
        info->func_get_video(500, 0);
        // The unknown format gives null without asking the source: videoFrames below holds only
        // the three earlier requests.
        return info->func_get_video(0, fourCC("RGBA")) == nullptr;
    };
    ThreadLogCapture log;
    EXPECT_TRUE(save(scene));
    EXPECT_EQ(source.videoFrames, (std::vector<int32_t>{10, 13, 19}));
    EXPECT_TRUE(log.has("invalid video format."));

    // A frame that could not be rendered reaches the plugin as zeros.
    source.missingVideo = {10};
    static uint8_t firstByte;
    // The plugin reads through the pointer without a check, so even a failed frame must come with
    // a buffer.
    exportBody = [](OUTPUT_INFO* info) {
        firstByte = static_cast<uint8_t*>(info->func_get_video(0, 0))[0];
        return true;
    };
    EXPECT_TRUE(save(scene));
    EXPECT_EQ(firstByte, 0);
    EXPECT_TRUE(log.has("getVideo() failed."));
}

TEST_F(ExternalOutputPluginTest, AudioIsClampedToTheExportsSound)
{
    // Expected counts: a negative start moves to 0 with the length kept, so -100 and 200 give 200.
    // A start past the 16000 samples, a negative length or format 2 gives 0.
    struct Case {
        int start;
        int length;
        uint32_t format;
        int readed;
    } cases[] = {
        {0, 1600, 1, 1600},
        {0, 1600, 3, 1600},
        {15000, 5000, 1, 1000}, // 10 frames at 30 fps and 48 kHz: 16000 samples
        {-100, 200, 1, 200},
        {20000, 100, 1, 0},
        {0, -5, 1, 0},
        {0, 100, 2, 0},
    };
    for (const Case& c : cases) {
        static Case current;
        static int readed;
        current = c;
        exportBody = [](OUTPUT_INFO* info) {
            // Set to -1 first, so an expected 0 shows that the call itself wrote the count, also
            // when it delivers nothing.
            readed = -1;
            info->func_get_audio(current.start, current.length, &readed, current.format);
            return true;
        };
        ASSERT_TRUE(save(sceneOf(10)));
        EXPECT_EQ(readed, c.readed) << c.start << " " << c.length << " " << c.format;
    }
}

TEST_F(ExternalOutputPluginTest, ProgressAbortAndReadAheadReachTheJob)
{
    exportBody = [](OUTPUT_INFO* info) {
        info->func_report_progress(3, 10);
        // A depth below one becomes one: 0 is stored as 1 for video, while 8 stays 8 for audio.
        // The negative values further down end at 1 as well.
        info->func_set_prefetch_depth(0, 8);
        return !info->func_abort_requested();
    };
    EXPECT_TRUE(save(sceneOf(10)));
    EXPECT_EQ(std::make_tuple(job->getProgressDone(), job->getProgressTotal()), std::make_tuple(3, 10));
    EXPECT_EQ(std::make_tuple(job->getVideoPrefetchDepth(), job->getAudioPrefetchDepth()), std::make_tuple(1u, 8u));

    exportBody = [](OUTPUT_INFO* info) {
        info->func_set_prefetch_depth(-3, -1);
        return true;
    };
    EXPECT_TRUE(save(sceneOf(10)));
    EXPECT_EQ(std::make_tuple(job->getVideoPrefetchDepth(), job->getAudioPrefetchDepth()), std::make_tuple(1u, 1u));

    // Runs when the source is asked for a frame, in the middle of the export. The lambda reads job
    // at that moment, so it stops the job being saved now and not the one before.
    source.onVideo = [this](int32_t) { job->requestAbort(); };
    exportBody = [](OUTPUT_INFO* info) {
        info->func_get_video(0, 0);
        // The abort does not end the export by itself: the plugin has to ask for it and return
        // false, which then makes save() false.
        return !info->func_abort_requested();
    };
    EXPECT_FALSE(save(sceneOf(10)));
}

TEST_F(ExternalOutputPluginTest, FaultInsideTheExportFailsTheJob)
{
    exportBody = [](OUTPUT_INFO*) {
        // The fault is raised inside the plugin's function. save() must turn it into a C++
        // exception; otherwise the signal would end the whole test program.
        std::raise(SIGSEGV);
        return true;
    };
    ThreadLogCapture log;
    EXPECT_THROW(save(sceneOf(10)), std::runtime_error);
    EXPECT_TRUE(log.has("table.func_output() structured exception in Plugin::ExternalOutputFile::save()"));
    // The pointer to the running job must be cleared even when save() is left by an exception, or
    // it would go on naming a job that has failed.
    EXPECT_EQ(Plugin::ExternalOutputFile::currentJob.load(), nullptr);
}
