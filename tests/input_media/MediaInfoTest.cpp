// The media information of the file inputs: read once per media generation, read again
// after the caches are discarded; the track choice of multi-track files.
#include <gtest/gtest.h>

#include <memory>

#include "cache/CacheService.h"
#include "cache/CacheTestSupport.h"
#include "edit/Scene.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemFile.h"
#include "effect/object/AudioLoad.h"
#include "effect/object/MovieLoad.h"
#include "undo/UpdateFlags.h"

namespace {

// A fake movie with three audio tracks (the reader opens any of them).
class MultiTrackFile : public CacheTest::FakeFile {
public:
    // The base fills info from the media first; the body then adds to it. The flag is joined with
    // |= so that the bits the base has set survive.
    explicit MultiTrackFile(const CacheTest::FakeMedia& media) : FakeFile(media)
    {
        info.flags |= kFlagMultiTrack;
        info.audioTracks = 3;
        info.videoTracks = 1;
    }
};

// Adds a cache service to the base's fake readers, together with one ordinary file and a reader
// for files of three tracks.
class MediaInfoTest : public CacheTest::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        caches = std::make_unique<System::ServiceHolder<Cache::CacheService>>();
        // Sound and picture differ in length on purpose: 192000 samples at 48 kHz are 4 seconds,
        // while 90 frames at 30 fps are 3. A test can thus tell which of the two an input went by.
        readers->files[u"one.avi"] = {.sampleRate = 48000, .sampleCount = 48000 * 4, .frames = 90};
        // What is registered is a factory; the reader itself is made when the lambda is called.
        Plugin::InputService::get()->registerPlugin("MultiTrackPlugin", [] {
            struct Reader : Plugin::InputPlugin {
                Reader()
                    : InputPlugin(u"Multi Reader", System::FileName::makeFilterString(u"Multi\0*.mtk\0"),
                          kKindVideo | kKindAudio)
                {
                }
                std::shared_ptr<Plugin::InputFile> openFile(const std::u16string&, int32_t track) override
                {
                    // Track numbers start at 0, so the three tracks are 0, 1 and 2, and anything
                    // above fails to open.
                    if (track > 2)
                        return nullptr;
                    // The path is ignored: whatever name reaches this reader opens as one second
                    // of sound and picture.
                    return std::make_shared<MultiTrackFile>(
                        CacheTest::FakeMedia{.sampleRate = 48000, .sampleCount = 48000, .frames = 30});
                }
            };
            return std::make_shared<Reader>();
        });
        // Has to follow the registration, so that the list can take in the new reader's extension.
        Plugin::InputService::get()->updateExtTypeList();
    }
    void TearDown() override
    {
        // Set up after the base and therefore released before it.
        caches.reset();
        Fixture::TearDown();
    }

    std::unique_ptr<System::ServiceHolder<Cache::CacheService>> caches;
};

TEST_F(MediaInfoTest, TheInformationIsReadAgainOnlyAfterTheCachesAreDiscarded)
{
    // The later check is relative to this number, because the generation may already have been
    // advanced by the time this test runs.
    const int32_t generation = Cache::CacheService::getMediaGeneration();
    EXPECT_GE(generation, 1);
    Effect::AudioLoad audio;
    audio.fileItem->setFilePath(u"one.avi");
    ASSERT_TRUE(audio.refreshMediaInfo());
    EXPECT_DOUBLE_EQ(audio.mediaLength, 4.0);
    // The count of opens so far; comparing with it later shows whether the file was touched again,
    // which the length alone could not prove.
    const int opens = readers->opens.load();

    // The file changes on disk: nothing notices until the caches are discarded.
    readers->files[u"one.avi"].sampleCount = 48000 * 6;
    // Without this a second read might be answered by a file still held open. With it, an
    // unchanged open count means that no read was attempted.
    Plugin::InputService::get()->clearFileCache();
    EXPECT_TRUE(audio.refreshMediaInfo());
    EXPECT_DOUBLE_EQ(audio.mediaLength, 4.0);
    EXPECT_EQ(readers->opens.load(), opens) << "no open while the information is current";

    // Discarding advances the generation by one, which makes the input's stored information stale.
    // The next refresh reads the new length, 288000 / 48000 = 6 seconds.
    Cache::CacheService::get()->discardCaches();
    EXPECT_EQ(Cache::CacheService::getMediaGeneration(), generation + 1);
    EXPECT_TRUE(audio.refreshMediaInfo());
    EXPECT_DOUBLE_EQ(audio.mediaLength, 6.0);
}

// Both ways of giving a movie a file must lead to the same result: the object takes the file's
// length, and the hidden sound item records whether there is sound.
TEST_F(MediaInfoTest, ANewFileFitsTheObjectAndNotesItsSound)
{
    auto scene = std::make_shared<Edit::Scene>(0, 0);
    scene->videoRate = 30;
    scene->videoScale = 1;
    auto object = scene->createObject(0, 0, 9);
    auto movie = std::make_shared<Effect::MovieLoad>();
    object->effects.push_back(movie);
    scene->rebuild();
    // The movie reports what needs refreshing through this object, which request.edit points to,
    // so it has to outlive the requests.
    Undo::UpdateFlags flags;
    flags.scene = scene;
    Effect::EffectRequest request;
    request.edit = &flags;
    request.object = object.get();
    request.effect = movie;

    // Chosen in the settings pane: the item holds the path already.
    movie->fileItem->setFilePath(u"one.avi");
    // The object had frames 0 to 9; 90 frames from start 0 move its end to 89.
    request.code = Effect::EffectRequest::kItemChanged;
    request.argument = reinterpret_cast<intptr_t>(static_cast<Effect::EffectItem*>(movie->fileItem));
    EXPECT_TRUE(movie->onRequest(request));
    EXPECT_EQ(object->end, 89) << "three seconds at 30 fps";
    EXPECT_EQ(movie->hasSoundItem.value, 1);
    EXPECT_EQ(movie->getSeparateAudioInfo(0), 1);
    EXPECT_TRUE(flags.refreshSetting);
    EXPECT_TRUE(flags.refreshTextSetting) << "a new file rebuilds the settings pane";

    // Given by a drop: the path comes with the request.
    readers->files[u"silent.avi"] = {.frames = 45};
    // Only the address of the string travels in the request, so it must stay alive until onRequest
    // returns.
    const std::u16string path = u"silent.avi";
    request.code = Effect::EffectRequest::kSetFile;
    request.argument = reinterpret_cast<intptr_t>(&path);
    EXPECT_TRUE(movie->onRequest(request));
    EXPECT_EQ(movie->fileItem->path, u"silent.avi");
    // The 45 frames give an end of 44, and a file described without samples clears the sound item.
    EXPECT_EQ(object->end, 44);
    EXPECT_EQ(movie->hasSoundItem.value, 0);
    EXPECT_EQ(movie->getDisplayName(), u"silent.avi");
}

TEST_F(MediaInfoTest, TracksOfMultiTrackFiles)
{
    Effect::MovieLoad movie;
    movie.fileItem->setFilePath(u"three.mtk");
    // Beyond the file's tracks on purpose. updateItemStates lowers the item's maximum to 3 - 1 =
    // 2, and the track asked of the reader is held to that.
    movie.trackItem->value = 7;
    movie.updateItemStates();
    EXPECT_EQ(movie.trackCount, 3);
    EXPECT_EQ(movie.trackItem->maximum, 2);
    EXPECT_TRUE(movie.trackItem->shown);
    EXPECT_EQ(movie.getRequestTrack(), 2) << "limited to the file's last track";
    EXPECT_EQ(movie.getSeparateAudioInfo(1), 3);

    Effect::EffectRequest setTrack;
    setTrack.code = Effect::EffectRequest::kSetTrack;
    setTrack.argument = 1;
    // The result is false although the track does change, so the return value must not be read as
    // a failure here.
    EXPECT_FALSE(movie.onRequest(setTrack));
    EXPECT_EQ(movie.getRequestTrack(), 1);

    // A file of one track hides the item and always reads track 0.
    movie.fileItem->setFilePath(u"one.avi");
    // Forgets what was read from the three-track file, so that the next update describes the new
    // one.
    movie.clearMediaInfo();
    movie.updateItemStates();
    EXPECT_EQ(movie.trackItem->maximum, 0);
    EXPECT_FALSE(movie.trackItem->shown);
    EXPECT_EQ(movie.getRequestTrack(), 0);
}

} // namespace
