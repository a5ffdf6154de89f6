// Compressed and plain audio of WAV files made by the ffmpeg command line decode to the
// samples ffmpeg itself produces.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "../system/LogCapture.h"
#include "MediaTestSupport.h"
#include "media/AudioBlockBuffer.h"
#include "media/AudioDecompressor.h"
#include "platform/codec/AudioCodec.h"
#include "system/Exception.h"

namespace {

using MediaTest::TempFolder;

const char* const kStereoTone = "aevalsrc=0.8*sin(440*2*PI*t)|0.4*sin(660*2*PI*t):s=44100:d=0.6";

struct Fixture {
    const char* codec;
    const char* referenceFormat; // what ffmpeg decodes it to
    const char* referenceCodec;
};

const Fixture kFixtures[] = {
    {"pcm_s16le", "f32le", "pcm_f32le"},
    {"pcm_s24le", "f32le", "pcm_f32le"},
    {"pcm_f32le", "f32le", "pcm_f32le"},
    {"adpcm_ima_wav", "s16le", "pcm_s16le"},
    {"adpcm_ms", "s16le", "pcm_s16le"},
    {"libmp3lame", "s16le", "pcm_s16le"},
};

struct WaveFile {
    std::string bytes;
    std::string_view format;
    std::string_view data;
    std::string reference; // ffmpeg's decode
};

// Every WAV file and its reference decode are made once, in two runs of ffmpeg.
class AudioDecodeTest : public MediaTest::FfmpegFixtureTest<AudioDecodeTest> {
public:
    static bool makeFixtures(const TempFolder& folder)
    {
        std::vector<std::string> encode = {"-f", "lavfi", "-i", kStereoTone};
        std::vector<std::string> decode;
        for (const Fixture& f : kFixtures) {
            encode.insert(encode.end(), {"-c:a", f.codec, "-f", "wav", folder / (std::string(f.codec) + ".wav")});
            decode.insert(decode.end(), {"-i", folder / (std::string(f.codec) + ".wav")});
        }
        for (size_t i = 0; i < std::size(kFixtures); ++i)
            decode.insert(decode.end(), {"-map", std::to_string(i) + ":a", "-f", kFixtures[i].referenceFormat, "-acodec",
                                            kFixtures[i].referenceCodec, folder / (std::string(kFixtures[i].codec) + ".ref")});
        return MediaTest::runFfmpeg(encode) && MediaTest::runFfmpeg(decode);
    }

protected:
    static WaveFile wave(const std::string& codec)
    {
        WaveFile w;
        w.bytes = MediaTest::readFile(*folder / (codec + ".wav"));
        w.format = MediaTest::findChunk(w.bytes, "fmt ");
        w.data = MediaTest::findChunk(w.bytes, "data");
        w.reference = MediaTest::readFile(*folder / (codec + ".ref"));
        return w;
    }
};

TEST_F(AudioDecodeTest, PlainPcmAndFloatMatchFfmpegBitForBit)
{
    struct Case {
        const char* codec;
        uint32_t tag, bits;
    };
    const Case cases[] = {{"pcm_s16le", 1, 16}, {"pcm_s24le", 1, 24}, {"pcm_f32le", 3, 32}};
    for (const Case& c : cases) {
        const WaveFile file = wave(c.codec);
        ASSERT_FALSE(file.data.empty()) << c.codec;
        const std::string& reference = file.reference;
        Media::AudioBlockBuffer block(file.data.data(), uint32_t(file.data.size()), c.tag, c.bits, 2);
        ASSERT_EQ(size_t(block.getSamples()) * 8, reference.size()) << c.codec;
        const auto* expected = reinterpret_cast<const float*>(reference.data());
        int mismatches = 0;
        for (int32_t i = 0; i < block.getSamples(); ++i)
            mismatches += block.getChannel(0)[i] != expected[2 * i] || block.getChannel(1)[i] != expected[2 * i + 1];
        EXPECT_EQ(mismatches, 0) << c.codec;
    }
}

// Feeds the data chunk in pieces as a file reader does and collects the decoded PCM.
std::vector<int16_t> decodeAll(Media::AudioDecompressor& decoder, std::string_view data, size_t piece)
{
    std::vector<int16_t> pcm;
    auto take = [&] {
        std::vector<uint8_t> bytes(decoder.getDecodedRemaining());
        decoder.takeDecoded(bytes.data(), uint32_t(bytes.size()));
        size_t at = pcm.size();
        pcm.resize(at + bytes.size() / 2);
        std::memcpy(pcm.data() + at, bytes.data(), bytes.size() & ~size_t(1));
    };
    size_t position = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        size_t room = decoder.getDestinationFormat().averageBytesPerSecond * 2u - decoder.getSourceWaiting();
        size_t n = std::min({piece, data.size() - position, room});
        decoder.insertSourceData(data.data() + position, uint32_t(n));
        position += n;
        const bool end = position == data.size();
        decoder.decode(end);
        take();
        if (end && decoder.getDestinationUsed() == 0)
            break;
    }
    return pcm;
}

TEST_F(AudioDecodeTest, CompressedAudioMatchesFfmpeg)
{
    struct Case {
        const char* codec;
        uint16_t tag;
        int tolerance; // MP3 is decoded in float; rounding may differ by one step
    };
    const Case cases[] = {{"adpcm_ima_wav", 0x11, 0}, {"adpcm_ms", 0x02, 0}, {"libmp3lame", 0x55, 1}};
    for (const Case& c : cases) {
        const WaveFile file = wave(c.codec);
        ASSERT_FALSE(file.data.empty()) << c.codec;
        Media::AudioDecompressor decoder(file.format.data(), uint32_t(file.format.size()));
        ASSERT_EQ(decoder.getSourceFormat().formatTag, c.tag);
        ASSERT_TRUE(decoder.findDriver()) << c.codec;
        EXPECT_EQ(decoder.getDestinationFormat().blockAlign, 4);
        EXPECT_EQ(decoder.getDestinationFormat().averageBytesPerSecond, 44100u * 4);
        std::vector<int16_t> pcm = decodeAll(decoder, file.data, 1000);
        const std::string& reference = file.reference;
        ASSERT_EQ(pcm.size() * 2, reference.size()) << c.codec;
        const auto* expected = reinterpret_cast<const int16_t*>(reference.data());
        int worst = 0;
        for (size_t i = 0; i < pcm.size(); ++i)
            worst = std::max(worst, std::abs(int(pcm[i]) - int(expected[i])));
        EXPECT_LE(worst, c.tolerance) << c.codec;
    }
}

TEST_F(AudioDecodeTest, PartialBlocksWaitAtTheStartOfTheSourceBuffer)
{
    const WaveFile file = wave("adpcm_ms");
    ASSERT_FALSE(file.data.empty());
    Media::AudioDecompressor decoder(file.format.data(), uint32_t(file.format.size()));
    ASSERT_TRUE(decoder.findDriver());
    const uint32_t block = decoder.getSourceFormat().blockAlign;
    ASSERT_GT(block, 1u);
    decoder.insertSourceData(file.data.data(), block * 2 + block / 2);
    decoder.decode();
    EXPECT_EQ(decoder.getSourceWaiting(), block / 2);
    EXPECT_GT(decoder.getDestinationUsed(), 0u);
    // Half taken, then the rest from where the first half ended.
    const uint32_t used = decoder.getDestinationUsed();
    std::vector<uint8_t> first(used / 2), rest(used);
    EXPECT_EQ(decoder.takeDecoded(first.data(), used / 2), used / 2);
    EXPECT_EQ(decoder.takeDecoded(rest.data(), used), used - used / 2);
    EXPECT_EQ(0, std::memcmp(rest.data(), decoder.getDestination() + used / 2, used - used / 2));
    EXPECT_EQ(decoder.getDecodedRemaining(), 0u);

    // The source buffer holds two seconds of decoded PCM; more is refused.
    LogCapture log;
    std::vector<uint8_t> tooMuch(decoder.getDestinationFormat().averageBytesPerSecond * 2);
    EXPECT_THROW(decoder.insertSourceData(tooMuch.data(), uint32_t(tooMuch.size())), std::runtime_error);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines.back().text.find("not enough source buffer."), std::string::npos);
}

// FFmpeg's parsers copy up to 64 bytes past the end of their input, as when a frame begun
// in an earlier call ends near the end of this one. Bytes that end right before an
// unreadable page show whether the codec layer hands FFmpeg a padded copy of its own.
TEST_F(AudioDecodeTest, InputEndingAtAnUnreadablePageIsNotReadPast)
{
    const WaveFile file = wave("libmp3lame");
    constexpr size_t kFirst = 1000; // ends inside a frame (MP3 frames here are about 418 bytes)
    constexpr size_t kMost = 900;
    ASSERT_GT(file.data.size(), kFirst + kMost);
    Media::AudioDecompressor format(file.format.data(), uint32_t(file.format.size()));
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    void* map = ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    uint8_t* end = static_cast<uint8_t*>(map) + page;
    ASSERT_EQ(::mprotect(end, page, PROT_NONE), 0);
    std::vector<uint8_t> pcm(1 << 20);
    // Some of the lengths end a frame within the last 64 bytes.
    for (size_t length = 1; length <= kMost; length += 7) {
        Platform::AudioCodec codec;
        ASSERT_TRUE(codec.open(format.getSourceFormat()));
        auto first = codec.decode(reinterpret_cast<const uint8_t*>(file.data.data()), kFirst, false, pcm.data(), pcm.size());
        ASSERT_EQ(first.consumed, kFirst);
        std::memcpy(end - length, file.data.data() + kFirst, length);
        Platform::AudioCodec::Result result;
        EXPECT_NO_THROW(System::Exception::guardCall("decode", "test", [&] {
            result = codec.decode(end - length, length, false, pcm.data(), pcm.size());
        })) << length;
        if (::testing::Test::HasFailure())
            break;
        EXPECT_EQ(result.error, 0);
        EXPECT_EQ(result.consumed, length);
    }
    ::munmap(map, 2 * page);
}

TEST(AudioDecompressorTest, ImplausibleFormatsAreRefusedBeforeAnyBuffer)
{
    struct Case {
        uint16_t channels;
        uint32_t rate;
        uint16_t blockAlign;
    };
    const Case cases[] = {
        {2, 268435456, 1},   // two seconds of it: 2 GiB of buffers
        {2, 0x40000000, 1},  // channels x 2 x rate is 2^32
        {65535, 44100, 1},   // channels x 2 overflows 16 bits
        {0, 44100, 1},
        {2, 0, 1},
        {2, 999, 1},
        {33, 48000, 1},
        {1, 1000, 4001},     // a block larger than the two-second buffer
    };
    for (const Case& c : cases) {
        // An MP3 record: 30 bytes with its 12 extra bytes.
        uint8_t record[30] = {0x55, 0};
        std::memcpy(record + 2, &c.channels, 2);
        std::memcpy(record + 4, &c.rate, 4);
        const uint32_t average = 16000;
        std::memcpy(record + 8, &average, 4);
        std::memcpy(record + 12, &c.blockAlign, 2);
        record[16] = 12;
        Media::AudioDecompressor decoder(record, sizeof(record));
        LogCapture log;
        try {
            decoder.findDriver();
            ADD_FAILURE() << "accepted " << c.channels << " channels at " << c.rate;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("unsupported audio format."), std::string::npos) << e.what();
        }
        EXPECT_FALSE(decoder.isOpen());
    }
    // The limits themselves are fine.
    const uint8_t edge[18] = {0x55, 0, 32, 0, 0x00, 0xDC, 0x05, 0, 0x00, 0x7D, 0, 0, 1, 0, 0, 0, 0, 0};
    Media::AudioDecompressor decoder(edge, sizeof(edge));
    EXPECT_NO_THROW(decoder.findDriver());
}

TEST(AudioDecompressorTest, UnknownTagsAndMissingFormatsOpenNothing)
{
    Media::AudioDecompressor none(nullptr, 0);
    EXPECT_FALSE(none.findDriver());
    // A format tag no decoder knows.
    const uint8_t unknown[18] = {0x34, 0x12, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 0, 0};
    Media::AudioDecompressor decoder(unknown, sizeof(unknown));
    EXPECT_FALSE(decoder.findDriver());
    EXPECT_FALSE(decoder.isOpen());
    decoder.decode(); // unopened: nothing happens
    EXPECT_EQ(decoder.getDestinationUsed(), 0u);
}

} // namespace
