// Damaged media files: cut at many places, emptied, with the wrong magic, with huge sizes
// in every header field, with chunk sizes that would loop and index entries that point
// outside the file, and with bytes flipped at random. Every parser gives an empty open or
// a file whose reads either deliver or throw an exception that is caught.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "PluginTestSupport.h"
#include "plugin/AviFileReader.h"
#include "plugin/ImageFileReader.h"
#include "plugin/InputFileCheck.h"
#include "plugin/InputService.h"
#include "plugin/WaveFileReader.h"
#include "system/Config.h"

namespace {

using MediaTest::TempFolder;
using Plugin::ByteSource;
using PluginTest::get32;
using PluginTest::put32;

using Opener = std::function<std::shared_ptr<Plugin::InputFile>(const std::shared_ptr<ByteSource>&)>;

struct Seed {
    const char* file;
    std::vector<std::string> encode;
    Opener open;
};

const Seed kSeeds[] = {
    {"raw.avi",
        {"-f", "lavfi", "-i", "testsrc2=size=32x16:rate=10", "-f", "lavfi", "-i", "sine=sample_rate=8000", "-t", "0.5",
            "-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le"},
        Plugin::AviFileReader::openSource},
    {"mjpeg.avi",
        {"-f", "lavfi", "-i", "testsrc2=size=32x16:rate=10", "-f", "lavfi", "-i", "sine=sample_rate=8000", "-t", "0.5",
            "-c:v", "mjpeg", "-c:a", "adpcm_ima_wav"},
        Plugin::AviFileReader::openSource},
    {"s16.wav", {"-f", "lavfi", "-i", "sine=sample_rate=8000", "-t", "1.5", "-c:a", "pcm_s16le"},
        Plugin::WaveFileReader::openSource},
    {"adpcm.wav", {"-f", "lavfi", "-i", "sine=sample_rate=8000", "-t", "1.5", "-c:a", "adpcm_ms"},
        Plugin::WaveFileReader::openSource},
    {"bgra.bmp", {"-f", "lavfi", "-i", "testsrc2=size=6x4", "-frames:v", "1", "-update", "1", "-pix_fmt", "bgra"},
        Plugin::ImageFileReader::openBmp},
    {"bgr24.tga",
        {"-f", "lavfi", "-i", "testsrc2=size=6x4", "-frames:v", "1", "-update", "1", "-c:v", "targa", "-rle", "0",
            "-pix_fmt", "bgr24"},
        Plugin::ImageFileReader::openTga},
};

class BadFilesTest : public MediaTest::FfmpegFixtureTest<BadFilesTest> {
public:
    static bool makeFixtures(const TempFolder& folder)
    {
        for (const Seed& seed : kSeeds) {
            std::vector<std::string> args = seed.encode;
            args.push_back(folder / seed.file);
            if (!MediaTest::runFfmpeg(args))
                return false;
        }
        return true;
    }

protected:
    // Opens the bytes and reads all they offer; true when something opened.
    static bool exercise(const Seed& seed, const std::string& bytes)
    {
        const auto file = seed.open(ByteSource::fromBytes(bytes));
        if (!file)
            return false;
        Plugin::InputFileCheck::readAll(*file);
        return true;
    }
    static std::string bytesOf(const Seed& seed) { return MediaTest::readFile(*folder / seed.file); }
};

TEST_F(BadFilesTest, TheSeedsThemselvesOpenAndReadCleanly)
{
    for (const Seed& seed : kSeeds) {
        SCOPED_TRACE(seed.file);
        const auto file = seed.open(ByteSource::fromBytes(bytesOf(seed)));
        ASSERT_NE(file, nullptr);
        const auto result = Plugin::InputFileCheck::readAll(*file);
        EXPECT_EQ(result.failures, 0);
        EXPECT_GT(result.frames + result.blocks, 0);
    }
}

TEST_F(BadFilesTest, EmptyWrongMagicAndCutFilesOpenAsNothing)
{
    for (const Seed& seed : kSeeds) {
        SCOPED_TRACE(seed.file);
        const std::string bytes = bytesOf(seed);
        EXPECT_FALSE(exercise(seed, ""));
        std::string magic = bytes;
        magic[0] = 'X';
        EXPECT_FALSE(exercise(seed, magic));
        // Cut anywhere before the end of what must be there, and half way: nothing (a WAV
        // keeps the data it has; a TGA's footer may go).
        const std::string name = seed.file;
        const bool wav = name.find(".wav") != std::string::npos;
        size_t needed = std::min<size_t>(bytes.size(), 300);
        if (wav)
            needed = PluginTest::findId(bytes, "data") + 8;
        else if (name.find(".tga") != std::string::npos)
            needed = 18 + uint8_t(bytes[0]) + 6 * 4 * 3;
        for (size_t cut = 0; cut < needed; ++cut)
            EXPECT_FALSE(exercise(seed, bytes.substr(0, cut))) << "cut at " << cut;
        if (!wav)
            EXPECT_FALSE(exercise(seed, bytes.substr(0, bytes.size() / 2)));
        else
            EXPECT_TRUE(exercise(seed, bytes.substr(0, bytes.size() / 2)));
    }
}

TEST_F(BadFilesTest, HugeAndZeroFieldsAndRandomDamageNeverEscape)
{
    std::mt19937 random(20261214);
    for (const Seed& seed : kSeeds) {
        SCOPED_TRACE(seed.file);
        const std::string bytes = bytesOf(seed);
        // Every 32-bit field of the first 600 bytes, at every alignment a chunk may have.
        for (size_t at = 0; at + 4 <= std::min<size_t>(bytes.size(), 600); at += 2) {
            for (uint32_t value : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
                std::string damaged = bytes;
                put32(damaged, at, value);
                exercise(seed, damaged);
            }
        }
        for (int round = 0; round < 300; ++round) {
            std::string damaged = bytes;
            const int flips = 1 + int(random() % 8);
            for (int i = 0; i < flips; ++i)
                damaged[random() % damaged.size()] = char(random());
            exercise(seed, damaged);
        }
    }
}

TEST_F(BadFilesTest, LoopingChunksAndStrayIndexEntriesStayInsideTheFile)
{
    const Seed& raw = kSeeds[0];
    const std::string bytes = bytesOf(raw);
    const size_t idx1 = PluginTest::findId(bytes, "idx1");
    ASSERT_NE(idx1, std::string::npos);

    // Index entries far outside the file: the file opens, those frames read empty.
    std::string stray = bytes;
    for (size_t e = idx1 + 8; e + 16 <= stray.size(); e += 16)
        put32(stray, e + 8, 0xFFFFFF00u);
    const auto file = raw.open(ByteSource::fromBytes(stray));
    ASSERT_NE(file, nullptr);
    const auto result = Plugin::InputFileCheck::readAll(*file);
    EXPECT_EQ(result.failures, 0);

    // A LIST whose size covers only its own type, and one whose size points back at itself.
    const size_t hdrl = PluginTest::findId(bytes, "LIST");
    for (uint32_t size : {4u, 0u, 0xFFFFFFF8u}) {
        std::string looping = bytes;
        put32(looping, hdrl + 4, size);
        EXPECT_FALSE(exercise(raw, looping)) << size;
    }

    // An OpenDML super index whose entries point at itself and at the file's start.
    std::string indexed = bytes;
    const size_t junk = PluginTest::findId(indexed, "JUNK");
    ASSERT_NE(junk, std::string::npos) << "ffmpeg reserves the super index as JUNK";
    indexed.replace(junk, 4, "indx");
    put32(indexed, junk + 8 + 4, 3);
    for (size_t i = 0; i < 3; ++i) {
        put32(indexed, junk + 8 + 24 + i * 16, i == 0 ? uint32_t(junk) : uint32_t(i - 1));
        put32(indexed, junk + 8 + 24 + i * 16 + 4, 0);
        put32(indexed, junk + 8 + 24 + i * 16 + 8, 0xFFFFFFFFu);
    }
    const size_t hdrlList = PluginTest::findId(indexed, "hdrl");
    indexed.insert(hdrlList + 4, "LIST\x04\x00\x00\x00odml");
    put32(indexed, hdrlList - 4, get32(indexed, hdrlList - 4) + 12);
    put32(indexed, 4, get32(indexed, 4) + 12);
    exercise(raw, indexed);
}

} // namespace

// Found by fuzzing: an audio stream whose rate fields ask for more samples than any count
// holds (a float-to-integer overflow). The count is limited and the file reads as usual.
TEST(BadFileFixtures, AHugeAudioSampleCountIsLimited)
{
    const std::string bytes = MediaTest::readFile(std::string(TARVOK2_TEST_DATA) + "/plugin/avi-huge-audio-sample-count.avi");
    ASSERT_FALSE(bytes.empty());
    const auto file = Plugin::AviFileReader::openSource(Plugin::ByteSource::fromBytes(bytes));
    if (!file)
        return; // refusing the file is as good an answer
    EXPECT_GE(file->getInfo().sampleCount, 0);
    EXPECT_LE(file->getInfo().sampleCount, int64_t(UINT32_MAX));
    Plugin::InputFileCheck::readAll(*file, 4, 2);
}
