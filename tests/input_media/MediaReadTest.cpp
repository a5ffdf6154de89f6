// The movie and sound inputs reading real files through the input service and the caches:
// a WAV's samples land exactly in each frame's share, forwards and backwards, and an MJPEG
// AVI made by ffmpeg shows ffmpeg's own decode of the frame the speed leads to.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FilterHarness.h"
#include "cache/CacheService.h"
#include "edit/Scene.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "effect/object/AudioLoad.h"
#include "effect/object/MovieLoad.h"
#include "media/AudioBuffer.h"
#include "media/Direct3DService.h"
#include "media/YUVformat.h"
#include "system/IniFile.h"
#include "media/MediaTestSupport.h"
#include "plugin/InputService.h"
#include "render/RenderSection.h"
#include "system/Text.h"

namespace {

// One frame lasts 1001 / 30000 s, which is 1601.6 samples at 48 kHz; thirty of them make 48048, a
// whole number, so the file ends exactly on a frame boundary.
constexpr int32_t kSamples = 48048; // thirty frames at 30000/1001
constexpr int kWidth = 160;
constexpr int kHeight = 120;
// The movie test asks for object frame 9 at double speed, source frame 18, so the file needs at
// least 19 frames.
constexpr int kFrames = 20;

// Writes the low byte first, as RIFF files store their numbers.
void put16(std::string& s, uint32_t v) { s += char(v & 0xff), s += char((v >> 8) & 0xff); }
// The low half goes first to keep the same byte order: 48000, or 0xBB80, becomes 80 BB 00 00.
void put32(std::string& s, uint32_t v) { put16(s, v & 0xffff), put16(s, v >> 16); }

// A 48 kHz stereo 16-bit file of values that differ from sample to sample.
std::vector<int16_t> writeWave(const std::string& path, int32_t count = kSamples)
{
    // The count is per channel; left and right alternate, so the vector holds twice as many
    // values.
    std::vector<int16_t> samples(size_t(count) * 2);
    // A fixed seed gives the same file on every run. The 32-bit state wraps around on overflow,
    // which is well defined for unsigned numbers, and its upper half becomes the sample.
    uint32_t state = 12345;
    for (auto& v : samples) {
        state = state * 1664525u + 1013904223u;
        v = int16_t(state >> 16);
    }
    std::string bytes = "RIFF";
    // The RIFF size leaves out the first 8 bytes of the 44-byte header, hence 36 plus the data.
    // For 48048 samples that is 36 + 192192 = 192228.
    put32(bytes, uint32_t(36 + samples.size() * 2));
    bytes += "WAVEfmt ";
    // The 16 bytes of the format chunk follow: PCM, two channels, the sample rate, bytes per
    // second, bytes per sample pair (2 channels of 2 bytes) and bits per sample. A change of one
    // affects the derived ones.
    put32(bytes, 16);
    put16(bytes, 1);
    put16(bytes, 2);
    put32(bytes, 48000);
    put32(bytes, 48000 * 4);
    put16(bytes, 4);
    put16(bytes, 16);
    bytes += "data";
    put32(bytes, uint32_t(samples.size() * 2));
    // The samples go in as they lie in memory, which matches the file's byte order on a
    // little-endian machine.
    bytes.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
    MediaTest::writeFile(path, bytes);
    return samples;
}

class MediaReadTest : public ::testing::Test {
protected:
    // The movie is blurred a little: decoders place the shared chroma of a pixel pair
    // differently, which only sharp colour edges show.
    static void SetUpTestSuite()
    {
        // Services, folder and test files are made once for the whole suite; the scene alone is
        // new for each test. Tests share the folder, so their file names must not collide.
        services = new FilterHarness::Services();
        System::IniFile systemConf;
        systemConf.loadFile(System::Utf8ToWide(std::string(TARVOK2_ASSET_DIR) + "/system.conf"));
        // The colour table comes from the program's own system.conf and is in place before a test
        // reads any movie frame.
        Media::YUVformat::InitializeColorTable(systemConf);
        Plugin::InputService::acquire();
        folder = new MediaTest::TempFolder();
        wave = writeWave(*folder / "tone.wav");
        // The chain stops at its first failure: without ffmpeg nothing is run, and the raw RGB
        // reference is made only from a finished AVI. The passthrough mode keeps ffmpeg from
        // repeating or dropping frames, so the reference stays frame for frame.
        movieMade = MediaTest::ffmpegAvailable()
            && MediaTest::runFfmpeg({"-f", "lavfi", "-i",
                "testsrc2=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":rate=30", "-frames:v",
                std::to_string(kFrames), "-vf", "gblur=sigma=1.5", "-c:v", "mjpeg", "-q:v", "2", "-f", "avi",
                *folder / "movie.avi"})
            && MediaTest::runFfmpeg({"-i", *folder / "movie.avi", "-fps_mode", "passthrough", "-f", "rawvideo",
                "-pix_fmt", "rgb24", *folder / "movie.rgb"});
    }
    static void TearDownTestSuite()
    {
        // Direct3D can put off submitted work and the destruction of released objects, so the
        // context is flushed while the services still exist. The input service goes before the
        // folder whose files it has read.
        Media::Direct3DService::Get().context().flush();
        Plugin::InputService::release();
        delete folder;
        delete services;
    }

    void SetUp() override
    {
        // At this rate a frame holds 1601.6 samples on average, so frames differ in their sample
        // count and rounding errors between them would show.
        scene->videoRate = 30000;
        scene->videoScale = 1001;
        scene->audioRate = 48000;
        scene->width = kWidth;
        scene->height = kHeight;
    }

    Render::RenderSection at(const Edit::ObjectRef& object, int32_t frame)
    {
        // The section gets a plain pointer to the scene, which the fixture owns and keeps alive
        // for the test.
        Render::RenderSection section(scene.get(), frame);
        section.setObject(object);
        return section;
    }

    // Every frame's sound of an object over the whole file, against what the file holds at
    // each output sample (source(n) gives the file's sample index, or -1 for silence).
    template <class Source>
    void expectSound(Effect::AudioLoad& audio, const Edit::ObjectRef& object, Source source,
        const std::vector<int16_t>& wave = MediaReadTest::wave)
    {
        for (int32_t frame = object->start; frame <= object->end; ++frame) {
            auto section = at(object, frame);
            // The preparing call comes before the reading one, with the same section for both.
            audio.preInputAudio(section);
            std::unique_ptr<Media::AudioBuffer> out;
            audio.inputAudio(out, section);
            // The range says how many samples the frame has and where they begin, counted from the
            // object's start; source() is asked in that same count.
            const auto range = Render::RenderSection::getFrameSampleRange(section);
            // An input may leave the buffer null, but only when each sample of the frame is
            // expected to be silent.
            if (!out) { // silence: nothing of the file falls in this frame
                for (int32_t j = 0; j < range.count; ++j)
                    ASSERT_LT(source(range.objectOffset + j), 0) << "frame " << frame << " sample " << j;
                continue;
            }
            ASSERT_EQ(out->getSamples(), range.count) << "frame " << frame;
            for (int32_t j = 0; j < range.count; ++j) {
                const int64_t n = source(range.objectOffset + j);
                for (int c = 0; c < 2; ++c) {
                    // Dividing by 32768 maps 16-bit values to -1 up to just below 1, for example
                    // 16384 to 0.5. The division by a power of two is exact in a float, which is
                    // why the comparison can demand equality.
                    const float expected = n < 0 ? 0.0f : float(wave[size_t(n) * 2 + size_t(c)]) / 32768.0f;
                    ASSERT_EQ(out->getChannel(c)[j], expected) << "frame " << frame << " sample " << j << " channel " << c;
                }
            }
        }
    }

    // Raw pointers, because they are made in SetUpTestSuite and deleted in TearDownTestSuite
    // rather than at program exit.
    static inline FilterHarness::Services* services = nullptr;
    static inline MediaTest::TempFolder* folder = nullptr;
    static inline std::vector<int16_t> wave;
    // Stays false unless both ffmpeg runs succeed; tests that need the movie check it before
    // touching the files.
    static inline bool movieMade = false;
    std::shared_ptr<Edit::Scene> scene = std::make_shared<Edit::Scene>(0, 0);
};

TEST_F(MediaReadTest, AWaveFillsEachFramesSamplesWithTheFilesValues)
{
    auto audio = std::make_shared<Effect::AudioLoad>();
    audio->fileItem->setFilePath(System::Utf8ToWide(*folder / "tone.wav"));
    // Thirty frames cover the 48048 samples exactly, so each sample of the file is heard once.
    auto object = scene->createObject(0, 0, 29);
    object->effects.push_back(audio);
    expectSound(*audio, object, [](int64_t n) { return n < kSamples ? n : -1; });
}

TEST_F(MediaReadTest, BackwardsPlaysTheWaveFromItsEnd)
{
    auto audio = std::make_shared<Effect::AudioLoad>();
    audio->fileItem->setFilePath(System::Utf8ToWide(*folder / "tone.wav"));
    audio->speedItem->setValue(0, -100);
    auto object = scene->createObject(0, 0, 29);
    object->effects.push_back(audio);
    // A frame plays from the position of the frame before down to its own: the first frame,
    // at the end, is silent, and the second starts with the file's last sample.
    const int64_t first = Render::RenderSection::sampleAt(48000, 1, 30000, 1001);
    // At n = first the index is 48047, the last sample, and it falls by one per output sample. At
    // the object's last sample, 48047, it has come down to first, so it does not pass below zero
    // here.
    expectSound(*audio, object, [first](int64_t n) { return n >= first ? kSamples - 1 + first - n : -1; });
}

TEST_F(MediaReadTest, BackwardsAFrameReachingPastTheStartEndsInSilence)
{
    // One second does not split into whole frames at 30000/1001: the last frame that sounds
    // reaches below the file's start.
    const auto second = writeWave(*folder / "second.wav", 48000);
    auto audio = std::make_shared<Effect::AudioLoad>();
    audio->fileItem->setFilePath(System::Utf8ToWide(*folder / "second.wav"));
    audio->speedItem->setValue(0, -100);
    // The object runs longer than the reversed file. Its sound ends at first + 47999, about sample
    // 49600, inside frame 30 (48048 to about 49650); frame 31 is silent throughout.
    auto object = scene->createObject(0, 0, 31);
    object->effects.push_back(audio);
    const int64_t first = Render::RenderSection::sampleAt(48000, 1, 30000, 1001);
    // Both bounds matter: before first the sound has not begun, and at n = 47999 + first the index
    // reaches 0, after which only silence may follow.
    expectSound(
        *audio, object, [first](int64_t n) { return n >= first && n <= 47999 + first ? 47999 + first - n : -1; },
        second);
}

TEST_F(MediaReadTest, TheInformationTooltipDescribesTheFile)
{
    Effect::AudioLoad audio;
    const std::u16string path = System::Utf8ToWide(*folder / "tone.wav");
    audio.fileItem->setFilePath(path);
    const std::string text = System::WideToUtf8(audio.getInfoText());
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix. The length of 48048 / 48000 = 1.001 s is shown as whole seconds.
    EXPECT_EQ(text.rfind(System::WideToUtf8(path) + "\nTotalTime: 00:00:01\nAudio: 48khz / 2ch / PCM16bit\nPlugin: ", 0),
        0u)
        << text;
    // "Plugin: " is 8 characters long, so a text longer than that point has something after the
    // label. The name itself is left open.
    EXPECT_GT(text.size(), text.find("Plugin: ") + 8) << "the reader's name";
    EXPECT_EQ(System::WideToUtf8(audio.getDisplayName()), "tone.wav");
}

TEST_F(MediaReadTest, OnlyThePositionOffersThePlayRange)
{
    auto* effects = Effect::EffectService::get();
    ASSERT_NE(effects, nullptr);
    // Looks a movement up by its displayed name, the playback range, in whichever list it is
    // given.
    auto named = [](const std::vector<Effect::MovementDefine*>& list) {
        for (const auto* define : list)
            if (std::u16string_view(define->getMovement().name) == u"再生範囲")
                return true;
        return false;
    };
    EXPECT_FALSE(named(effects->getMovementList()));
    // The callback passed here is what brings the playback range into the list; the plain list
    // above must not contain it.
    EXPECT_TRUE(named(effects->getMovementList(&Effect::InputMovieEffect::appendPlayRange)));
}

TEST_F(MediaReadTest, AFileNoReaderTakesIsRemoved)
{
    Effect::MovieLoad movie;
    const std::string bad = *folder / "broken.avi";
    // The extension and the first bytes look like an AVI, but there is no usable content behind
    // them, so opening has to fail.
    MediaTest::writeFile(bad, "RIFF0000AVI nothing");
    movie.fileItem->setFilePath(System::Utf8ToWide(bad));
    Effect::EffectRequest request;
    request.code = Effect::EffectRequest::kItemChanged;
    request.argument = reinterpret_cast<intptr_t>(static_cast<Effect::EffectItem*>(movie.fileItem));
    // The refused file does not stay in the item: its path is emptied and the sound item is
    // cleared.
    EXPECT_FALSE(movie.onRequest(request));
    EXPECT_TRUE(movie.fileItem->path.empty());
    EXPECT_EQ(movie.hasSoundItem.value, 0);
}

TEST_F(MediaReadTest, AMovieFrameMatchesFfmpegsDecodeAtEachSpeed)
{
    REQUIRE_FFMPEG();
    // A missing ffmpeg is dealt with by the line above; an ffmpeg that is present but did not
    // produce the files fails the test.
    ASSERT_TRUE(movieMade);
    // Replaces the 30000/1001 of SetUp by the movie's own rate, so that at normal speed object
    // frame n shows source frame n.
    scene->videoRate = 30;
    scene->videoScale = 1;
    const std::string reference = MediaTest::readFile(*folder / "movie.rgb");
    // Three bytes per pixel: 160 * 120 * 3 = 57600 bytes a frame, 1152000 for all twenty.
    const size_t frameBytes = size_t(kWidth) * kHeight * 3;
    ASSERT_EQ(reference.size(), frameBytes * kFrames);

    auto movie = std::make_shared<Effect::MovieLoad>();
    movie->fileItem->setFilePath(System::Utf8ToWide(*folder / "movie.avi"));
    auto object = scene->createObject(0, 0, kFrames - 1);
    object->effects.push_back(movie);
    for (double speed : {100.0, 200.0}) {
        movie->speedItem->setValue(0, speed);
        for (int32_t frame : {0, 3, 7, 9}) {
            // The source frame the speed leads to: object frame 7 at 200 percent is source frame
            // 14.
            const int32_t source = int32_t(std::lround(frame * speed / 100));
            auto section = at(object, frame);
            movie->preInputVideo(section);
            std::unique_ptr<Media::ResourceBuffer> image;
            movie->inputVideo(image, section);
            ASSERT_NE(image, nullptr);
            const FilterHarness::Picture picture = FilterHarness::readBack(*image);
            ASSERT_EQ(picture.width, uint32_t(kWidth));
            ASSERT_EQ(picture.height, uint32_t(kHeight));
            // The picture is brought to the reference's layout: red, green and blue only, clamped
            // to 0..1 and rounded to 0..255.
            std::vector<uint8_t> ours;
            for (const auto& pixel : picture.pixels)
                for (int c = 0; c < 3; ++c)
                    ours.push_back(uint8_t(std::lround(std::clamp(pixel[c], 0.0f, 1.0f) * 255)));
            const auto* expected = reinterpret_cast<const uint8_t*>(reference.data()) + frameBytes * size_t(source);
            // The comparison is by signal-to-noise ratio, not equality, because two decoders and
            // colour conversions may round differently.
            const double own = MediaTest::psnr(ours.data(), expected, frameBytes);
            EXPECT_GE(own, 35.0) << "speed " << speed << " frame " << frame;
            // Against the neighbouring source frame the picture must differ clearly.
            const size_t other = size_t(source == 0 ? 1 : source - 1);
            const double neighbour =
                MediaTest::psnr(ours.data(), reinterpret_cast<const uint8_t*>(reference.data()) + frameBytes * other, frameBytes);
            // Guards against being one frame off, which might still pass the first limit if
            // neighbours looked alike. Three decibels mean about twice the squared error.
            EXPECT_LT(neighbour, own - 3) << "speed " << speed << " frame " << frame;
        }
    }
}

} // namespace

// Only preInputVideo is called, so the frames found in the image cache were put there by the
// preparing step, not by drawing.
TEST_F(MediaReadTest, TheNextFramesAreDecodedWhileTheCurrentIsDrawn)
{
    REQUIRE_FFMPEG();
    ASSERT_TRUE(movieMade);
    scene->videoRate = 30;
    scene->videoScale = 1;
    // A copy of its own: no other test has read its frames.
    std::filesystem::copy_file(*folder / "movie.avi", *folder / "ahead.avi");
    const std::u16string file = System::Utf8ToWide(*folder / "ahead.avi");
    auto movie = std::make_shared<Effect::MovieLoad>();
    movie->fileItem->setFilePath(file);
    movie->speedItem->setValue(0, 200);
    auto object = scene->createObject(0, 0, 5);
    object->effects.push_back(movie);
    auto& store = Cache::CacheService::get()->getImageCache().getStore();
    // Asks the cache for a source frame under the key made of the file name with its track, here
    // 0, and the frame number.
    auto held = [&](int32_t frame) {
        return store.contains(Cache::ImageCacheKey{Plugin::InputService::MakeMultiTrackFileName(file, 0), frame});
    };
    // At double speed object frame 1 shows source frame 2, and each later object frame moves two
    // source frames on.
    auto section = at(object, 1);
    movie->preInputVideo(section);
    EXPECT_TRUE(held(2));
    for (int32_t ahead = 1; ahead <= Effect::InputMovieEffect::kFramesAhead; ++ahead)
        EXPECT_TRUE(held(2 + 2 * ahead)) << "the source frame " << ahead << " frames later";
    // The reading ahead must stop at its limit. Four object frames follow frame 1, leading up to
    // source frame 10, so these expectations fit a kFramesAhead of at most 4.
    EXPECT_FALSE(held(2 + 2 * (Effect::InputMovieEffect::kFramesAhead + 1)));
    // The object's last frame has none after it.
    section = at(object, 5);
    movie->preInputVideo(section);
    EXPECT_TRUE(held(10));
    // The file does have a source frame 12, as it holds twenty; it is the end of the object that
    // stops the reading ahead.
    EXPECT_FALSE(held(12));
}
