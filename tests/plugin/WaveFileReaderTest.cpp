// WAV files made by the ffmpeg command line read, one second a block, to ffmpeg's own
// samples bit for bit: 16- and 24-bit PCM and float (the last two as ffmpeg writes them,
// WAVE_FORMAT_EXTENSIBLE). 8-bit PCM and files cut inside their header open as nothing; a
// data chunk longer than the file is cut to the bytes there.
#include <gtest/gtest.h>

#include <cstring>

#include "PluginTestSupport.h"
#include "plugin/InputService.h"
#include "plugin/WaveFileReader.h"
#include "system/Config.h"

namespace {

using MediaTest::TempFolder;
using PluginTest::get32;
using PluginTest::put32;

constexpr int kRate = 44100;

struct Fixture {
    const char* name;
    const char* codec;
    const char* reference; // ffmpeg's decode as raw samples
    int bits;
    int tag;
};

const Fixture kFixtures[] = {
    {"s16", "pcm_s16le", "s16le", 16, 1},
    {"s24", "pcm_s24le", "s32le", 24, 1},
    {"f32", "pcm_f32le", "f32le", 32, 3},
};

class WaveFileReaderTest : public PluginTest::ReaderFixtureTest<WaveFileReaderTest, Plugin::InputService::kAudio> {
public:
    static bool makeFixtures(const TempFolder& folder)
    {
        for (const Fixture& f : kFixtures) {
            // 2.5 seconds, so the last block is partly silent.
            const std::string wav = folder / (std::string(f.name) + ".wav");
            if (!MediaTest::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=44100:duration=2.5", "-f",
                    "lavfi", "-i", "sine=frequency=500:sample_rate=44100:duration=2.5", "-filter_complex",
                    "[0:a][1:a]join=inputs=2:channel_layout=stereo", "-c:a", f.codec, wav}))
                return false;
            if (!MediaTest::runFfmpeg({"-i", wav, "-f", f.reference, folder / (std::string(f.name) + ".raw")}))
                return false;
        }
        return MediaTest::runFfmpeg({"-f", "lavfi", "-i", "sine=sample_rate=8000:duration=1", "-c:a", "pcm_u8",
                   folder / "u8.wav"}) &&
               MediaTest::runFfmpeg({"-f", "lavfi", "-i", "anoisesrc=sample_rate=8000:duration=3.5:seed=7:amplitude=0.5", "-c:a",
                   "adpcm_ms", folder / "adpcm.wav"}) &&
               MediaTest::runFfmpeg({"-i", folder / "adpcm.wav", "-f", "s16le", folder / "adpcm.raw"});
    }

protected:
    // Sample i of channel c of the reference as the reader's floats.
    static float referenceSample(const Fixture& f, const std::string& raw, size_t i, int c)
    {
        const size_t at = (i * 2 + size_t(c)) * 4;
        if (f.bits == 16) {
            int16_t v;
            std::memcpy(&v, raw.data() + (i * 2 + size_t(c)) * 2, 2);
            return v / 32768.0f;
        }
        if (f.bits == 24) {
            int32_t v;
            std::memcpy(&v, raw.data() + at, 4);
            return float(v) * (1.0f / 2147483648.0f);
        }
        float v;
        std::memcpy(&v, raw.data() + at, 4);
        return v;
    }
};

TEST_F(WaveFileReaderTest, PcmAndFloatReadBitExactInSecondBlocks)
{
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        const auto file = open(*folder / (std::string(f.name) + ".wav"));
        ASSERT_NE(file, nullptr);
        const auto& info = file->getInfo();
        const std::string raw = MediaTest::readFile(*folder / (std::string(f.name) + ".raw"));
        const size_t frames = raw.size() / (f.bits == 16 ? 4 : 8);
        EXPECT_EQ(info.flags, Plugin::InputFile::kFlagAudio);
        EXPECT_EQ(info.sampleCount, int64_t(frames));
        EXPECT_EQ(info.sampleRate, kRate);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.bitsPerSample, f.bits);
        EXPECT_EQ(info.formatTag, f.tag);
        for (int block : {2, 0, 1}) {
            const auto audio = file->readAudio(block);
            ASSERT_NE(audio, nullptr);
            ASSERT_EQ(audio->getSamples(), kRate);
            for (int i = 0; i < kRate; ++i) {
                const size_t at = size_t(block) * kRate + size_t(i);
                for (int c = 0; c < 2; ++c)
                    ASSERT_EQ(audio->getChannel(c)[i], at < frames ? referenceSample(f, raw, at, c) : 0.0f)
                        << "block " << block << " sample " << i;
            }
        }
    }
}

TEST_F(WaveFileReaderTest, CompressedSoundDecodesInOrderAndSeeksToTheBlockOfTheSecond)
{
    const std::string wav = MediaTest::readFile(*folder / "adpcm.wav");
    const size_t fmt = PluginTest::findId(wav, "fmt ") + 8;
    const uint64_t blockAlign = get32(wav, fmt + 12) & 0xFFFF;
    const uint64_t dataBytes = get32(wav, PluginTest::findId(wav, "data") + 4);
    const uint64_t samplesPerBlock = get32(wav, fmt + 18) & 0xFFFF; // the extra field of ADPCM formats
    const std::string raw = MediaTest::readFile(*folder / "adpcm.raw");
    const auto* reference = reinterpret_cast<const int16_t*>(raw.data());
    const size_t samples = raw.size() / 2;

    const auto file = open(*folder / "adpcm.wav");
    ASSERT_NE(file, nullptr);
    // Counted by the "fact" chunk: the header's average rate is ffmpeg's estimate.
    ASSERT_NE(get32(wav, fmt + 8), dataBytes * 8000 / samples) << "the header's rate is the real one now";
    EXPECT_EQ(file->getInfo().sampleCount, int64_t(samples));
    EXPECT_EQ(file->getInfo().bitsPerSample, 16);
    EXPECT_EQ(file->getInfo().formatTag, 1);
    auto expectFrom = [&](int block, size_t first) {
        const auto audio = file->readAudio(block);
        ASSERT_NE(audio, nullptr);
        for (int i = 0; i < 8000; ++i)
            ASSERT_EQ(audio->getChannel(0)[i], first + size_t(i) < samples ? reference[first + size_t(i)] / 32768.0f : 0.0f)
                << "block " << block << " sample " << i;
    };
    expectFrom(0, 0);
    expectFrom(1, 8000);
    expectFrom(2, 16000);
    // Without "fact" the header's rate stands: a piece decodes to more than the decoder's
    // two seconds of output, and what it could not take is decoded first the next time.
    std::string noFact = wav;
    noFact.replace(PluginTest::findId(noFact, "fact"), 4, "JUNK");
    MediaTest::writeFile(*folder / "adpcm-nofact.wav", noFact);
    const auto estimated = open(*folder / "adpcm-nofact.wav");
    ASSERT_NE(estimated, nullptr);
    for (int block = 0; block < 3; ++block) {
        const auto audio = estimated->readAudio(block);
        ASSERT_NE(audio, nullptr);
        for (int i = 0; i < 8000; ++i)
            ASSERT_EQ(audio->getChannel(0)[i], reference[size_t(block) * 8000 + size_t(i)] / 32768.0f)
                << "block " << block << " sample " << i;
    }

    // A jump (back to 1, then on to 3): the stored block holding byte bytes-per-second x block.
    for (uint64_t block : {1u, 3u}) {
        const uint64_t offset = dataBytes * 8000 / samples * block / blockAlign * blockAlign;
        expectFrom(int(block), size_t(offset / blockAlign * samplesPerBlock));
    }
}

TEST_F(WaveFileReaderTest, EightBitAndCutHeadersOpenAsNothingAndCutDataIsClamped)
{
    EXPECT_EQ(open(*folder / "u8.wav"), nullptr);

    const std::string whole = MediaTest::readFile(*folder / "s16.wav");
    const size_t data = PluginTest::findId(whole, "data");
    ASSERT_NE(data, std::string::npos);
    // Cut inside the header: no data chunk, nothing opens.
    MediaTest::writeFile(*folder / "cut-header.wav", whole.substr(0, data + 4));
    EXPECT_EQ(open(*folder / "cut-header.wav"), nullptr);

    // Cut inside the data, sizes left as written: the samples there, then silence.
    const size_t keep = 1000;
    MediaTest::writeFile(*folder / "cut-data.wav", whole.substr(0, data + 8 + keep * 4));
    const auto file = open(*folder / "cut-data.wav");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getInfo().sampleCount, int64_t(keep));
    const auto block = file->readAudio(0);
    const std::string raw = MediaTest::readFile(*folder / "s16.raw");
    EXPECT_EQ(block->getChannel(1)[keep - 1], referenceSample(kFixtures[0], raw, keep - 1, 1));
    EXPECT_EQ(block->getChannel(1)[keep], 0.0f);

    // A format chunk too short for its fixed fields.
    std::string shortFmt = whole;
    put32(shortFmt, PluginTest::findId(shortFmt, "fmt ") + 4, 12);
    MediaTest::writeFile(*folder / "short-fmt.wav", shortFmt);
    EXPECT_EQ(open(*folder / "short-fmt.wav"), nullptr);
}

} // namespace
