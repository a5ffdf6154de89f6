// The output service's writers, its end of an export and a job's range, frames and sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "../media/GpuTestSupport.h"
#include "OutputTestSupport.h"
#include "media/ImageService.h"
#include "plugin/ImageFileWriter.h"
#include "plugin/OutputService.h"
#include "system/Config.h"
#include "system/EventService.h"
#include "system/Exception.h"
#include "system/Service.h"

using namespace OutputTest;

namespace {

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document = System::Config::acquireUserDocument();
        Event::EventService::acquire();
    }
    void TearDown() override
    {
        Event::EventService::release();
        document.reset();
    }
    std::shared_ptr<System::IniFile> document;
};

// A job that ends as the test says.
class ScriptedJob : public Plugin::OutputFile {
public:
    enum class End { Written, NotWritten, Throws };
    ScriptedJob(FakeSource& source, End end, bool notify = true)
        : OutputFile(sceneOf(5), u"/nowhere/out.bin", notify, source), end(end) {}
    bool save() override
    {
        if (end == End::Throws)
            throw System::Exception::make("ScriptedJob::save", "disk full.");
        return end == End::Written;
    }
    End end;
};

// A writer whose own values cannot be bound to its settings section.
class UnreadableWriter : public Plugin::OutputPlugin {
public:
    UnreadableWriter() : OutputPlugin(u"読めない出力", u"Any (*.*)\0*.*\0", kFlagVideo) {}
    std::shared_ptr<Plugin::OutputFile> createOutputFile(Plugin::OutputFrameSource&) override { return nullptr; }
    void loadSettings(System::Config::Section&) override { throw std::runtime_error("no settings"); }
};

} // namespace

TEST_F(ServiceTest, RegistersTheBuiltInWritersInOrder)
{
    ThreadLogCapture log;
    Plugin::OutputService service;
    std::vector<std::string> registered;
    for (const auto& line : log.lines)
        if (line.text.rfind("register output plugin", 0) == 0)
            registered.push_back(line.text);
    EXPECT_EQ(registered, (std::vector<std::string>{"register output plugin [AVIファイル出力]",
                              "register output plugin [PNGファイル出力]", "register output plugin [JPEGファイル出力]",
                              "register output plugin [連番ファイル出力]"}));
    EXPECT_EQ(service.findPlugin(u"連番ファイル出力"), 3);
    EXPECT_EQ(service.getPlugins()[0]->getSectionName(), "Output.AVIファイル出力");
    EXPECT_THROW(service.outputFile(4), std::exception);
    EXPECT_THROW(service.outputFile(-1), std::exception);
}

// A writer that cannot be made or whose settings cannot be read is left out, the box naming
// its class (not the name it would have in the menu), and the writers after it register.
TEST_F(ServiceTest, AWriterThatCannotRegisterIsLeftOutAndItsClassNamed)
{
    ThreadLogCapture log;
    Plugin::OutputService service;
    service.registerPlugin("Test::UnreadableWriter", [] { return std::make_shared<UnreadableWriter>(); });
    service.registerPlugin(
        "Test::MissingWriter", []() -> std::shared_ptr<Plugin::OutputPlugin> { throw std::runtime_error("no library"); });
    EXPECT_EQ(service.findPlugin(u"読めない出力"), -1);
    EXPECT_EQ(service.getPlugins().size(), 4u);
    EXPECT_TRUE(log.has("failed to register output plugin. [Test::UnreadableWriter]\n\nno settings"));
    EXPECT_TRUE(log.has("failed to register output plugin. [Test::MissingWriter]\n\nno library"));
    EXPECT_FALSE(log.has("[読めない出力]\n\n"));
}

TEST_F(ServiceTest, AnExportEndsAsCompleteFailedOrCancelled)
{
    struct Case {
        ScriptedJob::End end;
        bool abort;
        const char* logged;
        int level;
    };
    const Case cases[] = {
        {ScriptedJob::End::Written, false, "export file complete", 2},
        {ScriptedJob::End::NotWritten, false, "export file failed", 3},
        {ScriptedJob::End::Throws, false, "export file failed", 3},
        {ScriptedJob::End::Written, true, "export file cancel", 2},
    };
    for (const Case& c : cases) {
        ThreadLogCapture log;
        Plugin::OutputService service;
        FakeSource source;
        auto job = std::make_shared<ScriptedJob>(source, c.end);
        if (c.abort)
            job->requestAbort();
        service.startJob(job);
        EXPECT_TRUE(service.isExporting());
        service.startJob(std::make_shared<ScriptedJob>(source, c.end)); // a second export does nothing
        service.outputFileEnd();
        EXPECT_FALSE(service.isExporting());
        EXPECT_TRUE(log.has("export file start : /nowhere/out.bin"));
        EXPECT_EQ(log.levelOf(c.logged), c.level) << c.logged;
        if (std::string(c.logged) != "export file complete") {
            EXPECT_FALSE(log.has("export file complete"));
            EXPECT_FALSE(log.has("ファイル出力が完了しました")); // no completion notice
        }
    }
}

// A folder where the third picture of a numbered export goes: the export is refused as it
// starts, naming that picture, before any picture is rendered or written.
TEST_F(ServiceTest, ANumberedExportWhoseThirdPictureCannotBeNamedIsRefusedAsItStarts)
{
    System::ServiceHolder<Media::ImageService> images;
    ThreadLogCapture log;
    TempFolder folder;
    std::filesystem::create_directories(folder / "shot02.png" / "inside");
    Plugin::OutputService service;
    FakeSource source;
    source.width = 8;
    source.height = 6;
    auto job = std::make_shared<Plugin::SequentialFileSaveFile>(sceneOf(10, 8, 6), wide(folder / "shot.png"), source,
        false, 90);
    ASSERT_TRUE(job->prepare());
    try {
        service.startJob(job);
        ADD_FAILURE() << "the export started";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("shot02.png (it is a folder, not a file)"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(service.isExporting());
    EXPECT_FALSE(log.has("export file start"));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"shot02.png"}));
}

// The frames of an export leave their pictures in the GPU's pool; once the export has ended
// the idle editor keeps none of them, whichever way it ended.
class ServiceGpuTest : public GpuTest::Fixture {};

TEST_F(ServiceGpuTest, AnExportsEndLetsGoOfThePooledPictures)
{
    Event::EventService::acquire();
    auto& device = service().device();
    for (const ScriptedJob::End end : {ScriptedJob::End::Written, ScriptedJob::End::Throws}) {
        // A picture made and let go, as a delivered frame's is: pooled, so the next one of its
        // shape is no new allocation.
        device.createImage(320, 180, 10, true).reset();
        service().context().flush();
        const uint64_t before = device.allocationCount();
        device.createImage(320, 180, 10, true).reset();
        ASSERT_EQ(device.allocationCount(), before);

        Plugin::OutputService output;
        FakeSource source;
        output.startJob(std::make_shared<ScriptedJob>(source, end));
        output.outputFileEnd();
        device.createImage(320, 180, 10, true).reset();
        EXPECT_EQ(device.allocationCount(), before + 1);
    }
    Event::EventService::release();
}

TEST(OutputProgress, TextWithAndWithoutTheRemainingTime)
{
    EXPECT_EQ(Plugin::OutputService::progressText(0, 0, 0), u"0.00% (0/0)");
    EXPECT_EQ(Plugin::OutputService::progressText(50, 200, 14999), u"25.00% (50/200)");
    EXPECT_EQ(Plugin::OutputService::progressText(14, 200, 20000), u"7.00% (14/200)");
    EXPECT_EQ(Plugin::OutputService::progressText(100, 400, 20000),
        u"25.00% (100/400) | RemainingTime 00:01:00 (5.00fps)");
}

TEST(OutputJob, RangeOfASelectionAndTheInformationText)
{
    FakeSource source;
    auto scene = sceneOf(151); // last frame 150
    scene.rangeStart = 100;
    scene.rangeEnd = 199;
    struct Job : Plugin::OutputFile {
        using OutputFile::OutputFile;
        bool save() override { return true; }
    } job(scene, u"x", false, source);
    EXPECT_EQ(job.getStartFrame(), 100);
    EXPECT_EQ(job.getFrameCount(), 51);
    EXPECT_EQ(job.getAudioStart(), 160000);
    EXPECT_EQ(job.getAudioCount(), 81600);
    EXPECT_EQ(source.resets.load(), 1);

    struct Writer : Plugin::OutputPlugin {
        using OutputPlugin::OutputPlugin;
        std::shared_ptr<Plugin::OutputFile> createOutputFile(Plugin::OutputFrameSource&) override { return nullptr; }
    };
    Writer avi(u"a", u"", Plugin::OutputPlugin::kFlagVideo | Plugin::OutputPlugin::kFlagAudio);
    EXPECT_EQ(avi.getOutputInformation(scene), u"64x48 / 30fps / 48khz / 00:01.70(選択範囲) / ");
    Writer png(u"p", u"", Plugin::OutputPlugin::kFlagVideo | Plugin::OutputPlugin::kFlagStill);
    EXPECT_EQ(png.getOutputInformation(scene), u"64x48 / ");
    Writer none(u"n", u"", 0);
    EXPECT_EQ(none.getOutputInformation(scene), u"");
}

TEST(OutputJob, FramesClampDepthsClampAndSoundPastTheEndIsShort)
{
    FakeSource source;
    struct Job : Plugin::OutputFile {
        using OutputFile::OutputFile;
        bool save() override { return true; }
    } job(sceneOf(10), u"x", false, source);
    job.getVideoFrame(-5, 88, 1);
    job.getVideoFrame(99, 88, 1);
    EXPECT_EQ(source.videoFrames, (std::vector<int32_t>{0, 9}));

    const std::pair<uint32_t, uint32_t> depths[] = {{0, 1}, {1, 1}, {4, 4}, {64, 64}, {1000, 64}, {uint32_t(-3), 64}};
    for (const auto& [asked, kept] : depths) {
        job.setVideoPrefetchDepth(asked);
        job.setAudioPrefetchDepth(asked);
        EXPECT_EQ(source.videoDepth, kept);
        EXPECT_EQ(source.audioDepth, kept);
    }

    Media::RawAudioBuffer buffer;
    // Frames of 1600 samples; from sample 15000 on, 1000 remain of the scene's 16000.
    job.readAudioSamples(15000, 5000, 1, buffer);
    EXPECT_EQ(buffer.samples, 1000u);
    EXPECT_EQ(std::memcmp(buffer.data.data(), source.audio(9, 9, 1)->data.data() + 600 * 4, 1000 * 4), 0);

    // Sound that was not rendered is silence of the frame's length.
    source.missingAudio = {1};
    job.readAudioSamples(1500, 300, 1, buffer);
    ASSERT_EQ(buffer.samples, 300u);
    EXPECT_EQ(std::memcmp(buffer.data.data(), source.audio(0, 9, 1)->data.data() + 1500 * 4, 100 * 4), 0);
    EXPECT_EQ(buffer.data.data()[100 * 4 + 5], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data.data()) + 400, 800), std::string(800, '\0'));
}

TEST_F(ServiceTest, TheCancelPromptStopsTheRunningJob)
{
    // A job that writes until it is told to stop.
    struct Endless : Plugin::OutputFile {
        using OutputFile::OutputFile;
        bool save() override
        {
            while (!isAborted())
                std::this_thread::yield();
            return true;
        }
    };
    ThreadLogCapture log;
    Plugin::OutputService service;
    FakeSource source;
    service.confirmCancel(); // nothing runs: nothing to ask
    EXPECT_FALSE(log.has("ファイル出力を中断しますか？"));
    service.startJob(std::make_shared<Endless>(sceneOf(3), u"/nowhere/endless.avi", true, source));
    service.confirmCancel(); // automation answers OK
    EXPECT_TRUE(log.has("ファイル出力を中断しますか？"));
    service.outputFileEnd();
    EXPECT_EQ(log.levelOf("export file cancel"), 2);
    EXPECT_FALSE(log.has("export file complete"));
}
