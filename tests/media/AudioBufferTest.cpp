/*
 * Checks the path of audio samples from interleaved bytes to planar float and back, then copying,
 * clearing and cloning, and finally the spectrum, Fourier and waveform views drawn from a buffer.
 * Most tests fill a planar buffer from a signal function, run one operation and compare the result
 * with values worked out by hand or from a formula. Refused formats are checked in both
 * directions: reading a block logs a warning and yields no samples, while converting a buffer
 * throws. The tests share helpers but no buffers, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "../system/LogCapture.h"
#include "media/AudioBlockBuffer.h"
#include "media/AudioBuffer.h"
#include "media/RawAudioBuffer.h"
#include "media/WaveformBuffer.h"

namespace {

using Media::AudioBlockBuffer;
using Media::AudioBuffer;
using Media::RawAudioBuffer;

// The signal is a plain function pointer, so a lambda passed here can't capture anything. Tests
// that need outside values repeat them inside the lambda or fill the channels afterwards.
std::shared_ptr<AudioBuffer> makeBuffer(int32_t samples, int32_t channels, float (*signal)(int32_t i, int32_t channel))
{
    auto buffer = std::make_shared<AudioBuffer>();
    buffer->allocate(samples, channels);
    for (int32_t c = 0; c < channels; ++c)
        for (int32_t i = 0; i < samples; ++i)
            buffer->getChannel(c)[i] = signal(i, c);
    return buffer;
}

// Describes only the target format; convertTo fills in the sample count and the data. blockAlign
// is the bytes of one frame over all channels, so 16-bit stereo needs 2 x 2 = 4.
RawAudioBuffer rawFormat(uint32_t tag, uint32_t bits, uint32_t channels, uint32_t blockAlign)
{
    RawAudioBuffer raw;
    raw.formatTag = tag;
    raw.bitsPerSample = bits;
    raw.channels = channels;
    raw.blockAlign = blockAlign;
    return raw;
}

TEST(AudioBlockBufferTest, IntegerAndFloatBlocksBecomePlanarFloat)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t tag, bits, channels;
        int32_t expectChannels;
        std::vector<float> left, right;
    };
    // Bytes are little-endian and scaled by the type's negative limit: 00 40 is 16384 / 32768 =
    // 0.5, and 00 00 C0 is -4194304 / 8388608 = -0.5.
    const Case cases[] = {
        // Mono 16-bit is spread over both channels; -32768 is exactly -1.
        {{0x00, 0x80, 0x00, 0x40}, 1, 16, 1, 2, {-1.0f, 0.5f}, {-1.0f, 0.5f}},
        {{0x00, 0x40, 0x00, 0xC0, 0x01, 0x00}, 1, 16, 2, 2, {0.5f}, {-0.5f}}, // odd trailing bytes dropped
        // 24-bit: 00 00 80 is -1, FF FF 7F is just below 1.
        {{0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F}, 1, 24, 1, 2, {-1.0f, 0.99999988f}, {-1.0f, 0.99999988f}},
        {{0x00, 0x00, 0xC0, 0x00, 0x00, 0x40}, 1, 24, 2, 2, {-0.5f}, {0.5f}},
    };
    for (const Case& c : cases) {
        AudioBlockBuffer block(c.bytes.data(), uint32_t(c.bytes.size()), c.tag, c.bits, c.channels);
        ASSERT_EQ(block.getChannels(), c.expectChannels);
        ASSERT_EQ(block.getSamples(), int32_t(c.left.size()));
        for (size_t i = 0; i < c.left.size(); ++i) {
            EXPECT_FLOAT_EQ(block.getChannel(0)[i], c.left[i]);
            EXPECT_FLOAT_EQ(block.getChannel(1)[i], c.right[i]);
        }
    }
    // Float mono keeps one channel.
    const float samples[] = {0.25f, -2.0f};
    // The size is in bytes: 8 bytes of 32-bit mono make two samples.
    AudioBlockBuffer mono(samples, sizeof(samples), 3, 32, 1);
    EXPECT_EQ(mono.getChannels(), 1);
    EXPECT_EQ(mono.getChannel(1)[1], -2.0f); // the second channel of a mono buffer is channel 0
}

TEST(AudioBlockBufferTest, UnsupportedFormatsWarnAndGiveEmptyStereo)
{
    LogCapture log;
    const uint8_t bytes[8] = {};
    const uint32_t formats[][3] = {{1, 8, 2}, {1, 32, 2}, {3, 64, 2}, {1, 16, 6}, {2, 4, 2}};
    for (const auto& f : formats) {
        AudioBlockBuffer block(bytes, sizeof(bytes), f[0], f[1], f[2]);
        EXPECT_EQ(block.getSamples(), 0);
        EXPECT_EQ(block.getChannels(), 2);
    }
    ASSERT_EQ(log.lines.size(), std::size(formats));
    EXPECT_EQ(log.lines[0].text, "can not convert audio data. format=1 bit=8 channel=2");
    EXPECT_EQ(log.lines[0].source, "Media::AudioBlockBuffer::AudioBlockBuffer");
}

TEST(AudioBufferTest, ConvertToPcmSaturatesAndRoundsToEven)
{
    const float values[] = {1.0f, 0.5f, -1.0f, -1.5f, 0.5f / 32768.0f, 1.5f / 32768.0f, 0.0f, 7.0f, -0.25f};
    auto buffer = makeBuffer(9, 2, [](int32_t i, int32_t c) {
        const float v[] = {1.0f, 0.5f, -1.0f, -1.5f, 0.5f / 32768.0f, 1.5f / 32768.0f, 0.0f, 7.0f, -0.25f};
        // The right channel mirrors the left, so every value is tried with both signs and both
        // limits are reached on each side.
        return c == 0 ? v[i] : -v[i];
    });
    RawAudioBuffer raw = rawFormat(1, 16, 2, 4);
    buffer->convertTo(raw);
    ASSERT_EQ(raw.samples, 9u);
    EXPECT_EQ(raw.data.size(), 36u);
    EXPECT_EQ(raw.data.capacity() % 64, 0u);
    // 1.0 scales to 32768 and is held at 32767, while -1.5 is held at -32768. The two tiny values
    // land on ties: 0.5 goes to 0 and 1.5 to 2, where rounding halves away from zero would give 1
    // for the first.
    const int16_t expectLeft[] = {32767, 16384, -32768, -32768, 0, 2, 0, 32767, -8192};
    const int16_t expectRight[] = {-32768, -16384, 32767, 32767, 0, -2, 0, -32768, 8192};
    const auto* out = raw.data.as<int16_t>();
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(out[2 * i], expectLeft[i]) << values[i];
        EXPECT_EQ(out[2 * i + 1], expectRight[i]) << values[i];
    }
}

TEST(AudioBufferTest, ConvertToFloatKeepsStereoAndSumsMono)
{
    auto buffer = makeBuffer(3, 2, [](int32_t i, int32_t c) { return c == 0 ? 0.75f : 0.75f - float(i); });
    RawAudioBuffer stereo = rawFormat(3, 32, 2, 8);
    buffer->convertTo(stereo);
    // Index 3 is the right sample of frame 1: 0.75 - 1 = -0.25.
    EXPECT_EQ(stereo.data.as<float>()[3], -0.25f);
    RawAudioBuffer mono = rawFormat(3, 32, 1, 4);
    buffer->convertTo(mono);
    EXPECT_EQ(mono.data.as<float>()[0], 1.5f); // a plain sum
    // Frame 2 is 0.75 + (0.75 - 2) = -0.5. The sum is neither halved nor clamped, as the 1.5 above
    // shows.
    EXPECT_EQ(mono.data.as<float>()[2], -0.5f);
}

TEST(AudioBufferTest, ConvertToRefusesOtherFormatsAndShortFrames)
{
    LogCapture log;
    auto buffer = makeBuffer(4, 2, [](int32_t, int32_t) { return 0.0f; });
    // Tag, bits, channels, block size. Mono is refused for 16-bit although float allows it, and
    // the last entry is a supported format whose 2-byte frame is too short for two 16-bit samples.
    const uint32_t formats[][4] = {{1, 16, 1, 2}, {1, 24, 2, 6}, {3, 64, 2, 16}, {1, 16, 2, 2}};
    for (const auto& f : formats) {
        RawAudioBuffer raw = rawFormat(f[0], f[1], f[2], f[3]);
        try {
            buffer->convertTo(raw);
            ADD_FAILURE() << "converted to " << f[0] << "/" << f[1] << "/" << f[2];
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("audio format not supported."), std::string::npos);
            EXPECT_NE(std::string(e.what()).find("Media::AudioBuffer::convertTo"), std::string::npos);
        }
    }
}

TEST(AudioBufferTest, CopyClearAndClone)
{
    auto mono = makeBuffer(5, 1, [](int32_t i, int32_t) { return float(i + 1); });
    AudioBuffer stereo;
    stereo.allocate(6, 2);
    stereo.clear();
    // A mono source feeds both channels; the copy stops at the destination's end.
    EXPECT_EQ(stereo.copyFrom(3, *mono, 1, 5), 6);
    // Source samples 1 to 3, with values 2, 3 and 4, land at 3 to 5. The returned 6 is the
    // position after the last sample written, not a count, which is why the empty copy below
    // returns its start, 2.
    EXPECT_EQ(stereo.getChannel(0)[3], 2.0f);
    EXPECT_EQ(stereo.getChannel(1)[5], 4.0f);
    EXPECT_EQ(stereo.getChannel(1)[2], 0.0f);
    EXPECT_EQ(stereo.copyFrom(2, *mono, 4, 4), 2); // empty range copies nothing
    stereo.clearFrom(4);
    EXPECT_EQ(stereo.getChannel(0)[3], 2.0f);
    EXPECT_EQ(stereo.getChannel(1)[4], 0.0f);
    // A start past the end changes nothing; the clone below still finds 2.0 at sample 3.
    stereo.clearFrom(99);
    auto copy = stereo.clone();
    ASSERT_EQ(copy->getSamples(), 6);
    ASSERT_EQ(copy->getChannels(), 2);
    EXPECT_EQ(copy->getChannel(1)[3], 2.0f);
    // Different addresses show that the clone holds samples of its own.
    EXPECT_NE(copy->getChannel(0), stereo.getChannel(0));
    // A mono destination ends up holding the source's second channel.
    auto source = makeBuffer(2, 2, [](int32_t, int32_t c) { return c == 0 ? 1.0f : 9.0f; });
    mono->copyFrom(0, *source, 0, 2);
    EXPECT_EQ(mono->getChannel(0)[0], 9.0f);
}

constexpr int32_t kRate = 48000;

float sine(int32_t i, float frequency, float amplitude)
{
    return amplitude * float(std::sin(2.0 * std::numbers::pi * frequency * i / kRate));
}

// The band of the 512-band scale that holds a bin: band edges grow from bin 2 to 1024.
int peakBandOfBin(double bin)
{
    // Returns the first band whose upper edge lies above the bin. The last edge is 2 x 384 + 256 =
    // 1024. A 1000 Hz tone is at bin 42.67, between the edges 42.64 and 43.15, which gives band
    // 262.
    for (int t = 0; t < 512; ++t) {
        double x = (t + 1) / 512.0;
        if (bin < 2.0 * std::pow(384.0, x) + 256.0 * std::pow(x, 9.0))
            return t;
    }
    return 511;
}

TEST(AudioAnalysisTest, SpectrumOfASinePeaksInItsBand)
{
    for (float frequency : {1000.0f, 4000.0f}) {
        auto buffer = makeBuffer(kRate / 4, 2, [](int32_t, int32_t) { return 0.0f; });
        for (int32_t c = 0; c < 2; ++c)
            for (int32_t i = 0; i < buffer->getSamples(); ++i)
                buffer->getChannel(c)[i] = sine(i, frequency, 0.5f);
        std::vector<float> bands = buffer->getSpectrum(512);
        ASSERT_EQ(bands.size(), 512u);
        int peak = int(std::max_element(bands.begin(), bands.end()) - bands.begin());
        int expected = peakBandOfBin(frequency * 2048.0 / kRate);
        // One band of slack, since the tone falls between two bins and its peak may settle in a
        // neighbouring band.
        EXPECT_NEAR(peak, expected, 1) << frequency;
        EXPECT_GT(bands[peak], 1000.0f);
        EXPECT_LE(bands[peak], 32767.0f);
        EXPECT_LT(bands[expected / 2], bands[peak] / 4) << "energy far below the tone";
    }
}

TEST(AudioAnalysisTest, SpectrumSizesAndSilence)
{
    auto silent = makeBuffer(1000, 2, [](int32_t, int32_t) { return 0.0f; });
    for (int32_t bands : {-3, 1, 10, 15, 16, 127, 128, 512, 700, 1024, 2000}) {
        std::vector<float> out = silent->getSpectrum(bands);
        // Counts outside 1 to 1024 are clamped rather than refused: -3 gives one band and 2000
        // gives 1024.
        EXPECT_EQ(out.size(), size_t(std::clamp(bands, 1, 1024))) << bands;
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; })) << bands;
    }
    AudioBuffer empty;
    empty.allocate(0, 2);
    // No samples at all still gives a full set of 1024 zeros, so the result size doesn't depend on
    // the input.
    EXPECT_EQ(empty.getFourier(), std::vector<float>(1024, 0.0f));
}

TEST(AudioAnalysisTest, FourierMagnitudesOfAnExactBinTone)
{
    // Bin 64 exactly: each channel 0.01, summed to 0.02, magnitude 0.02 x 1024 x 48.
    auto buffer = makeBuffer(2048 * 3, 2, [](int32_t i, int32_t) {
        return 0.01f * float(std::cos(2.0 * std::numbers::pi * 64.0 * i / 2048.0));
    });
    std::vector<float> magnitudes = buffer->getFourier();
    ASSERT_EQ(magnitudes.size(), 1024u);
    EXPECT_NEAR(magnitudes[64], 0.02 * 1024 * 48, 0.5);
    // The frame holds 64 whole periods, so nothing leaks even into the bin next to the tone.
    EXPECT_LT(magnitudes[63], 0.5f);
    EXPECT_LT(magnitudes[200], 0.5f);
    // A short buffer repeats cyclically: 1024 samples of the tone fill the frame twice.
    auto shortBuffer = makeBuffer(1024, 1, [](int32_t i, int32_t) {
        return 0.01f * float(std::cos(2.0 * std::numbers::pi * 64.0 * i / 2048.0));
    });
    // 1024 samples hold 32 whole periods, so the repeat joins without a jump. The single channel
    // counts for both, giving the same sum of 0.02 as the stereo buffer.
    EXPECT_NEAR(shortBuffer->getFourier()[64], 0.02 * 1024 * 48, 0.5);
    // Loud tones clamp.
    auto loud = makeBuffer(2048, 2, [](int32_t i, int32_t) { return float(std::cos(2.0 * std::numbers::pi * 8.0 * i / 2048.0)); });
    // Without the limit this would be 2 x 1024 x 48 = 98304.
    EXPECT_EQ(loud->getFourier()[8], 32767.0f);
}

TEST(WaveformBufferTest, BlocksHoldMinimumAndMaximumPerSlice)
{
    // 256 samples: two per slice; channel 1 carries the minimum of the first slices.
    auto audio = makeBuffer(256, 2, [](int32_t i, int32_t c) {
        if (i < 2)
            return c == 0 ? 0.5f : -0.5f;
        if (i < 4)
            return c == 0 ? 1.0f : 0.25f;
        if (i < 6)
            return -1.0f;
        if (i < 8)
            return c == 0 ? 3.0f : -7.0f;
        return 0.0f;
    });
    Media::WaveformBuffer waveform;
    waveform.allocate(2);
    // Each block is 128 slices of a minimum and a maximum byte, so two blocks hold 256 pairs and
    // block 1 starts at byte 256.
    ASSERT_EQ(waveform.getPairs(), 256u);
    waveform.setBlock(audio.get(), 1);
    const uint8_t* block = waveform.getData() + 256;
    // A level maps to 128 + 128 x value, held to 0 to 255: -0.5 gives 64 and 0.5 gives 192. Both
    // extremes start from silence, so slice 1, with samples from 0.25 to 1, has the minimum 128,
    // and slice 2, all -1, has the maximum 128.
    const uint8_t expected[][2] = {{64, 192}, {128, 255}, {0, 128}, {0, 255}, {128, 128}};
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(block[2 * s], expected[s][0]) << s;
        EXPECT_EQ(block[2 * s + 1], expected[s][1]) << s;
    }
    // Block 0 untouched, beyond the end nothing, no audio zeroes the block.
    EXPECT_EQ(waveform.getData()[0], 128);
    waveform.setBlock(audio.get(), 2);
    // A block without audio becomes 0, which differs from the 128 of silence.
    waveform.setBlock(nullptr, 0);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(waveform.getData()[i], 0);
    // Fewer samples than slices leave the empty slices silent.
    auto few = makeBuffer(3, 1, [](int32_t, int32_t) { return 0.5f; });
    waveform.setBlock(few.get(), 0);
    EXPECT_EQ(waveform.getData()[0], 128);
    EXPECT_EQ(waveform.getData()[1], 128);
    // Three samples over 128 slices: slice 42 spans 42 x 3 / 128 = 0 to 43 x 3 / 128 = 1, rounded
    // down, so it is the first to hold a sample. Slice 0 spans 0 to 0 and stays empty.
    EXPECT_EQ(waveform.getData()[2 * 42 + 1], 192);
}

} // namespace
