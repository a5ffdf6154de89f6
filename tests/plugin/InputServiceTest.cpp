// The input service over made-up readers: track prefixes, routing by extension and
// priority, the "ext" setting, the open-file cache, registration failures, and the
// built-in readers it starts with.
#include <gtest/gtest.h>

#include "../system/FilesTestSupport.h"
#include "PluginTestSupport.h"
#include "plugin/InputService.h"
#include "system/Config.h"

namespace {

using Plugin::InputFile;
using Plugin::InputPlugin;
using Plugin::InputService;
using PluginTest::FakeFile;
using PluginTest::FakePlugin;

// Runs a service over fake readers whose open functions and open counters the tests control. The
// user document is acquired first, since the service and its readers keep their settings there.
class InputServiceTest : public ::testing::Test {
protected:
    void SetUp() override { user = System::Config::acquireUserDocument(); }
    // The service goes first because it stores settings when it is destroyed, and the user
    // document must still be there to take them.
    void TearDown() override
    {
        service.reset();
        user.reset();
    }
    // A service with only the given readers, tables built.
    void start(std::vector<std::shared_ptr<FakePlugin>> readers)
    {
        // Registration takes a factory, and each factory here returns the test's own reader, so a
        // test can still change its settings and read its counter. The extension tables are built
        // last, once all readers are known.
        service = std::make_unique<InputService>(InputService::NoBuiltins{});
        for (auto& reader : readers)
            service->registerPlugin("FakePlugin", [reader] { return reader; });
        service->updateExtTypeList();
    }
    // The filter holds name and pattern pairs separated by nulls. Its literals end in an explicit
    // \0 before the implicit one, and that double null marks the end, as a bare pointer carries no
    // length.
    static std::shared_ptr<FakePlugin> reader(const char16_t* name, const char16_t* filter, int32_t kind,
        FakePlugin::Open open)
    {
        return std::make_shared<FakePlugin>(name, System::FileName::makeFilterString(filter), kind, std::move(open));
    }
    std::shared_ptr<System::IniFile> user;
    std::unique_ptr<InputService> service;
};

TEST_F(InputServiceTest, TrackPrefixesPickTheTrackOrFailAsInvalid)
{
    // -1 means that no reader was asked; a successful open overwrites it.
    int32_t openedTrack = -1;
    std::u16string openedPath;
    start({reader(u"Movie", u"Movie\0*.avi\0", InputPlugin::kKindVideo, [&](const std::u16string& path, int32_t track) {
        openedPath = path;
        openedTrack = track;
        return std::make_shared<FakeFile>(InputFile::kFlagVideo, 10);
    })});
    // The character after the colon is the track, and the reader gets the path without the prefix.
    EXPECT_NE(service->openInputFile(u":3/m/a.avi", InputService::kVideo), nullptr);
    EXPECT_EQ(openedTrack, 3);
    EXPECT_EQ(openedPath, u"/m/a.avi");
    // The track is one character counted from '0', and ':' follows '9', so the second colon means
    // track 10.
    EXPECT_NE(service->openInputFile(u"::/m/a.avi", InputService::kVideo), nullptr);
    EXPECT_EQ(openedTrack, 10);

    FilesTest::LogCatcher log;
    // A letter, a space, nothing at all, and '/', which comes just before '0' and would count as
    // -1.
    for (const char16_t* bad : {u":c/m/a.avi", u": /m/a.avi", u":", u":/"}) {
        openedTrack = -1;
        log.clear();
        EXPECT_EQ(service->openInputFile(bad, InputService::kVideo), nullptr) << System::WideToUtf8(bad);
        // The prefix is rejected before any reader is asked.
        EXPECT_EQ(openedTrack, -1);
        const auto errors = log.of("ERROR");
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors[0].text.find("invalid track index."), std::string::npos) << errors[0].text;
    }
    EXPECT_EQ(InputService::MakeMultiTrackFileName(u"f.avi", 10), u"::f.avi");
    EXPECT_THROW(InputService::MakeMultiTrackFileName(u"f.avi", -1), std::runtime_error);
}

TEST_F(InputServiceTest, ReadersOfAnExtensionAreAskedByPriorityAndExtReroutes)
{
    // Kind is a set of bits: 9 makes this reader's extensions count as video and image, while 3 on
    // the movie reader below makes them video and audio.
    auto refusing = reader(u"First", u"Bmp\0*.bmp\0", 9, [](const std::u16string&, int32_t) { return nullptr; });
    auto taking = reader(u"Second", u"Bmp\0*.bmp\0Png\0*.png\0", 9, [](const std::u16string&, int32_t) {
        return std::make_shared<FakeFile>(InputFile::kFlagVideo, 1, 1, 1);
    });
    auto movie = reader(u"Movie", u"AviFile (*.avi)\0*.avi\0", 3, [](const std::u16string&, int32_t) {
        return std::make_shared<FakeFile>(InputFile::kFlagVideo | InputFile::kFlagAudio, 10);
    });
    start({refusing, taking, movie});
    const auto file = service->openInputFile(u"a.bmp", InputService::kVideo);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getPlugin(), taking.get());
    // Both readers list bmp. The first registered is asked first, and its null passes the file on
    // to the second.
    EXPECT_EQ(refusing->opens, 1);
    // The length is given because the nulls inside would otherwise end the string early: 29
    // characters and a null, then 17 and a null, make 48. bmp appears once although two readers
    // have it.
    EXPECT_EQ(service->getVideoFilter(), std::u16string(u"VideoFile (*.bmp;*.png;*.avi)\0*.bmp;*.png;*.avi\0", 48));
    EXPECT_EQ(service->getAudioFilter(), std::u16string(u"AudioFile (*.avi)\0*.avi\0", 24));

    // Priorities reorder the readers of an extension.
    refusing->setPriority(5);
    // A changed priority takes effect when the tables are rebuilt. Lower values are asked first,
    // so at 5 the refusing reader comes after the one that takes the file, and its count stays at
    // 1.
    service->updateExtTypeList();
    service->openInputFile(u"b.bmp", InputService::kVideo);
    EXPECT_EQ(refusing->opens, 1);

    // "ext" replaces the filter's extensions; the filter's own list stores nothing.
    EXPECT_FALSE(service->isVideoExtension(u"divx"));
    movie->setExtension(u"avi,divx");
    service->updateExtTypeList();
    EXPECT_TRUE(service->isVideoExtension(u"divx"));
    EXPECT_TRUE(service->isAudioExtension(u"divx"));
    // Extensions match whatever their case.
    EXPECT_NE(service->openInputFile(u"c.DIVX", InputService::kAudio), nullptr);
    // This equals the extension in the reader's own filter, so the stored setting becomes empty
    // again.
    movie->setExtension(u"avi");
    EXPECT_EQ(movie->getExt(), u"");
    EXPECT_FALSE(service->isImageExtension(u"avi"));
    EXPECT_TRUE(service->isImageExtension(u"png"));
    EXPECT_EQ(service->openInputFile(u"d.xyz", InputService::kVideo), nullptr);
}

TEST_F(InputServiceTest, TheCacheKeepsRecentMoviesButNoStillsAndNoWrongKinds)
{
    // The kind covers audio but the files carry video alone, so an audio request is routed here
    // and then fails on the file itself. A png has one frame and counts as a still.
    auto movies = reader(u"Movie", u"Movie\0*.avi\0Image\0*.png\0", 3, [](const std::u16string& path, int32_t) {
        if (System::FileName::getExtension(path) == u"png")
            return std::make_shared<FakeFile>(InputFile::kFlagVideo, 1, 1, 1);
        return std::make_shared<FakeFile>(InputFile::kFlagVideo, 10);
    });
    start({movies});
    ASSERT_EQ(service->getFileHandleMax(), 20);
    // 21 different movies, one more than the limit, so the last one pushes out m0.
    for (int i = 0; i <= 20; ++i)
        ASSERT_NE(service->openInputFile(u"m" + System::Utf8ToWide(std::to_string(i)) + u".avi", InputService::kVideo),
            nullptr);
    EXPECT_EQ(service->getCachedFileCount(), 20);
    EXPECT_EQ(movies->opens, 21);
    // Still cached, so the reader is not asked again.
    service->openInputFile(u"m20.avi", InputService::kVideo);
    EXPECT_EQ(movies->opens, 21);
    service->openInputFile(u"m0.avi", InputService::kVideo); // the least recently used went
    EXPECT_EQ(movies->opens, 22);

    service->clearFileCache();
    service->openInputFile(u"s.png", InputService::kVideo);
    service->openInputFile(u"s.png", InputService::kVideo);
    // Each of the two requests for the still reached the reader: 22 + 2 = 24.
    EXPECT_EQ(movies->opens, 24);
    EXPECT_EQ(service->getCachedFileCount(), 0);

    // A video-only file asked for as audio: nothing, and nothing kept.
    EXPECT_EQ(service->openInputFile(u"v.avi", InputService::kAudio), nullptr);
    EXPECT_EQ(service->getCachedFileCount(), 0);
    EXPECT_NE(service->openInputFile(u"v.avi", InputService::kVideo), nullptr);
    // The file is in the cache by now, yet the kind is checked again, so a cached video is not
    // handed out as audio. The entry itself stays.
    EXPECT_EQ(service->openInputFile(u"v.avi", InputService::kAudio), nullptr);
    EXPECT_EQ(service->getCachedFileCount(), 1);

    // Lowering the limit empties the cache at once, not at the next open.
    service->setFileHandleMax(0);
    EXPECT_EQ(service->getCachedFileCount(), 0);
}

TEST_F(InputServiceTest, TimeToFrameRoundsAndStaysInsideTheFile)
{
    // At 30000/1001 frames a second, 0.5 s is frame 14.985, which rounds to 15 where cutting off
    // would give 14. 1000 s is about frame 29970 and is held to 99, the last of 100.
    FakeFile file(InputFile::kFlagVideo, 100, 30000, 1001);
    EXPECT_EQ(file.timeToFrame(0.5), 15);
    EXPECT_EQ(file.timeToFrame(-1.0), 0);
    EXPECT_EQ(file.timeToFrame(1000.0), 99);
}

TEST_F(InputServiceTest, AFailingRegistrationIsShownAndLeftOutAndStartGoesOn)
{
    FilesTest::LogCatcher log;
    service = std::make_unique<InputService>(InputService::NoBuiltins{});
    // The return type is spelled out because a lambda that just throws would otherwise return void
    // and not fit the factory.
    service->registerPlugin("Broken", []() -> std::shared_ptr<InputPlugin> { throw std::runtime_error("no library"); });
    service->registerPlugin("FakePlugin", [] {
        return reader(u"Good", u"Good\0*.good\0", 1, [](const std::u16string&, int32_t) { return nullptr; });
    });
    service->updateExtTypeList();
    ASSERT_EQ(service->getPluginList().size(), 1u);
    // The failed registration uses up no place: the next reader still gets priority 0.
    EXPECT_EQ(service->getPluginList()[0]->getPriority(), 0);
    const auto errors = log.of("ERROR");
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().text.find("failed to register input plugin. [Broken]\n\nno library"), std::string::npos);
}

TEST_F(InputServiceTest, BuiltinReadersRegisterInOrderAndKeepTheirSettings)
{
    // The built-in readers register inside the service's constructor, so both the log catcher and
    // the "ext" setting have to be in place before it runs.
    FilesTest::LogCatcher log;
    user->getOrCreateValue("Input.Wave File Reader", "ext").setWide(u"wav,bwf");
    service = std::make_unique<InputService>();
    std::vector<std::string> registered;
    for (const auto& line : log.of("INFO"))
        if (line.source == std::string("Plugin::InputService::registerPlugin"))
            registered.push_back(line.text);
    EXPECT_EQ(registered, (std::vector<std::string>{"register input plugin [Uncompressed Image File Reader]",
                              "register input plugin [WIC image file reader]", "register input plugin [AVI/AVI2 File Reader]",
                              "register input plugin [Wave File Reader]"}));
    EXPECT_TRUE(service->isAudioExtension(u"bwf"));
    EXPECT_TRUE(service->isVideoExtension(u"tga"));
    // This fails just when avi counts as audio without counting as video; having neither or both
    // passes.
    EXPECT_FALSE(service->isAudioExtension(u"avi") && !service->isVideoExtension(u"avi"));
    // Destroying the service writes its settings, so they can be read from the document
    // afterwards. AVI is third in the order above and so has priority 2; the default -1 would
    // reveal a value never stored.
    service.reset();
    EXPECT_EQ(user->getSection("Input.AVI/AVI2 File Reader").findValue("priority").toInt(-1), 2);
    EXPECT_EQ(user->getSection("Input").findValue("FileHandleMax").toInt(-1), 20);
}

} // namespace
