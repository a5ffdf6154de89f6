// 音声波形表示: the presets, the constants its shaders read, the samples it draws, and the
// picture it makes of a frame's sound handed over by the audio worker.
#include <cmath>

#include "InputTestSupport.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/object/WaveImageInput.h"
#include "render/RenderAudioWorker.h"
#include "undo/UpdateFlags.h"

namespace {

using Effect::WaveImageInput;
using InputTest::Picture;

enum : size_t { kWidth = 0, kHeight = 1, kVolume = 4, kSpectrum = 8, kMirror = 9, kColumns = 10, kRows = 11,
    kColumnSpace = 12, kRowSpace = 13 };

class WaveImageInputTest : public InputTest::Fixture {
protected:
    static void setNumber(Effect::EffectBase& effect, size_t index, double value)
    {
        static_cast<Effect::EffectItemNumber*>(effect.items[index])->setValue(0, value);
    }
    static int32_t& integer(Effect::EffectBase& effect, size_t index)
    {
        return static_cast<Effect::EffectItemInteger*>(effect.items[index])->value;
    }
    static bool& check(Effect::EffectBase& effect, size_t index)
    {
        return static_cast<Effect::EffectItemCheck*>(effect.items[index])->value;
    }
    // The scene's sound of the frame as the audio worker hands it over: both channels one
    // value, finished.
    static std::shared_ptr<Render::RenderAudioWorker::RenderingBuffer> sound(int32_t samples, float value)
    {
        auto buffer = std::make_shared<Render::RenderAudioWorker::RenderingBuffer>();
        buffer->allocate(samples, 2);
        for (int32_t c = 0; c < 2; ++c)
            for (int32_t i = 0; i < samples; ++i)
                buffer->getChannel(c)[i] = value;
        buffer->set();
        return buffer;
    }
    std::unique_ptr<Media::ResourceBuffer> draw(WaveImageInput& wave, std::shared_ptr<Render::PreInputBuffer> buffer)
    {
        Render::RenderSection& s = at(0);
        s.preInputBuffer = std::move(buffer);
        std::unique_ptr<Media::ResourceBuffer> out;
        wave.inputVideo(out, s);
        return out;
    }
};

TEST_F(WaveImageInputTest, PresetsSetTheSixValuesAsAnUndoableChange)
{
    const auto presets = WaveImageInput::presets();
    ASSERT_EQ(presets.size(), 5u);
    struct Row {
        const char16_t* name;
        int32_t columns, rows, columnSpace, rowSpace;
        bool spectrum, mirror;
    };
    const Row expected[] = {
        {u"Type1", 0, 0, 0, 0, false, false},
        {u"Type2", 200, 100, 50, 50, false, false},
        {u"Type3", 32, 40, 25, 25, true, false},
        {u"Type4", 0, 0, 0, 0, true, false},
        {u"Type5", 40, 40, 80, 0, true, true},
    };
    auto wave = create<WaveImageInput>(u"音声波形表示");
    for (size_t i = 0; i < presets.size(); ++i) {
        const Row& want = expected[i];
        SCOPED_TRACE(testing::Message() << "preset " << i);
        EXPECT_EQ(std::u16string(presets[i].name), want.name);
        // Start from values no preset has, so that every one of the six must be written.
        integer(*wave, kColumns) = integer(*wave, kRows) = 7;
        integer(*wave, kColumnSpace) = integer(*wave, kRowSpace) = 7;
        check(*wave, kSpectrum) = !want.spectrum;
        check(*wave, kMirror) = !want.mirror;
        Undo::UpdateFlags flags;
        Effect::EffectRequest request;
        request.edit = &flags;
        request.object = object.get();
        request.effect = wave;
        ASSERT_TRUE(wave->choosePreset(i, request));
        EXPECT_EQ(integer(*wave, kColumns), want.columns);
        EXPECT_EQ(integer(*wave, kRows), want.rows);
        EXPECT_EQ(integer(*wave, kColumnSpace), want.columnSpace);
        EXPECT_EQ(integer(*wave, kRowSpace), want.rowSpace);
        EXPECT_EQ(check(*wave, kSpectrum), want.spectrum);
        EXPECT_EQ(check(*wave, kMirror), want.mirror);
        EXPECT_TRUE(flags.refreshSettingState && flags.refreshTimeSetting && flags.refreshColorSetting);
        EXPECT_TRUE(flags.objectChanged);
        EXPECT_EQ(flags.changedObject, object);
    }
    Effect::EffectRequest none;
    EXPECT_FALSE(wave->choosePreset(presets.size(), none));
}

TEST_F(WaveImageInputTest, TheConstantsFollowTheItemsAndFallBackToThePictureSize)
{
    auto wave = create<WaveImageInput>(u"音声波形表示");
    Render::RenderSection& s = at(0);
    // Defaults: one column per pixel of the width, one row per pixel of the height, no gaps.
    WaveImageInput::Constants c = wave->makeConstants(s, false, 1600);
    EXPECT_EQ(c.width, 800);
    EXPECT_EQ(c.height, 400);
    EXPECT_EQ(c.columns, 800);
    EXPECT_EQ(c.rows, 400);
    EXPECT_FLOAT_EQ(c.columnFill, 0.5f);
    EXPECT_FLOAT_EQ(c.rowFill, 0.5f);
    EXPECT_FLOAT_EQ(c.gain, 0.25f);
    EXPECT_FLOAT_EQ(c.color[3], 1.0f);
    EXPECT_EQ(wave->spectrumBands(s), 800);

    // Rounded sizes; columns limited to the samples there are; rows above the height fall
    // back to the height; gaps in percent; the volume scales the gain.
    setNumber(*wave, kWidth, 99.5);
    setNumber(*wave, kHeight, 50.4);
    setNumber(*wave, kVolume, 200);
    integer(*wave, kColumns) = 300;
    integer(*wave, kRows) = 60;
    integer(*wave, kColumnSpace) = 80;
    integer(*wave, kRowSpace) = 50;
    c = wave->makeConstants(s, false, 120);
    EXPECT_EQ(c.width, 100);
    EXPECT_EQ(c.height, 50);
    EXPECT_EQ(c.columns, 120);
    EXPECT_EQ(c.rows, 50);
    EXPECT_FLOAT_EQ(c.columnFill, 0.1f);
    EXPECT_FLOAT_EQ(c.rowFill, 0.25f);
    EXPECT_FLOAT_EQ(c.gain, 0.5f);
    // The spectrum: bands beyond the width fall back to it; the columns are the strip's.
    EXPECT_EQ(wave->spectrumBands(s), 100);
    integer(*wave, kColumns) = 40;
    EXPECT_EQ(wave->spectrumBands(s), 40);
    c = wave->makeConstants(s, true, 40);
    EXPECT_EQ(c.columns, 40);
    EXPECT_FLOAT_EQ(c.gain, 2.0f / 8192.0f);
}

TEST_F(WaveImageInputTest, TheWaveformStripIsTheMonoSumOfAtMost8000Samples)
{
    Media::AudioBuffer audio;
    audio.allocate(10000, 2);
    for (int32_t i = 0; i < 10000; ++i) {
        audio.getChannel(0)[i] = float(i) * 1e-4f;
        audio.getChannel(1)[i] = 0.25f;
    }
    const std::vector<float> strip = WaveImageInput::waveformStrip(audio);
    ASSERT_EQ(strip.size(), 8000u);
    EXPECT_FLOAT_EQ(strip[0], 0.25f);
    EXPECT_FLOAT_EQ(strip[7999], 0.7999f + 0.25f);
}

TEST_F(WaveImageInputTest, WithoutTheScenesSoundOrWithoutSamplesThereIsNoPicture)
{
    auto wave = create<WaveImageInput>(u"音声波形表示");
    EXPECT_EQ(draw(*wave, nullptr), nullptr);
    // A render that failed or was dropped leaves its event set and no samples.
    EXPECT_EQ(draw(*wave, sound(0, 0.0f)), nullptr);
}

TEST_F(WaveImageInputTest, TheWaveformIsABarFromTheMiddleToTheLevel)
{
    auto wave = create<WaveImageInput>(u"音声波形表示");
    setNumber(*wave, kWidth, 40);
    setNumber(*wave, kHeight, 20);
    // Both channels at 0.5: the mono sum 1 at gain 0.25 reaches a quarter of the height
    // above the middle (rows 5 to 9; rows 4 and 10 are the bar's edge cells).
    const auto out = draw(*wave, sound(1600, 0.5f));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->getWidth(), 40u);
    ASSERT_EQ(out->getHeight(), 20u);
    const Picture p = FilterHarness::readBack(*out);
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 40; ++x) {
            const auto& px = p.at(x, y);
            if (y >= 5 && y <= 9) {
                for (int c = 0; c < 4; ++c)
                    ASSERT_NEAR(px[c], 1.0f, 1e-3f) << x << "," << y;
            } else if (y < 4 || y > 10) {
                ASSERT_NEAR(px[3], 0.0f, 1e-3f) << x << "," << y;
            }
        }
}

TEST_F(WaveImageInputTest, TheMirroredSpectrumIsSymmetricAndKeepsItsGaps)
{
    auto wave = create<WaveImageInput>(u"音声波形表示");
    setNumber(*wave, kWidth, 400);
    setNumber(*wave, kHeight, 80);
    Effect::EffectRequest request;
    ASSERT_TRUE(wave->choosePreset(4, request)); // Type5: 40 x 40 cells, 80 % horizontal gap
    auto buffer = std::make_shared<Render::RenderAudioWorker::RenderingBuffer>();
    buffer->allocate(2048, 2);
    for (int32_t c = 0; c < 2; ++c)
        for (int32_t i = 0; i < 2048; ++i)
            buffer->getChannel(c)[i] = 0.4f * std::sin(float(i) * 0.3f) + 0.3f * std::sin(float(i) * 1.7f);
    buffer->set();
    const auto out = draw(*wave, buffer);
    ASSERT_NE(out, nullptr);
    const Picture p = FilterHarness::readBack(*out);
    int lit = 0;
    for (uint32_t y = 0; y < 80; ++y)
        for (uint32_t x = 0; x < 400; ++x) {
            const float a = p.at(x, y)[3];
            ASSERT_NEAR(a, p.at(x, 79 - y)[3], 1e-3f) << x << "," << y;
            // Each cell is 10 pixels wide; a fill of 0.1 keeps its middle 2.
            if (x % 10 != 4 && x % 10 != 5) {
                ASSERT_NEAR(a, 0.0f, 1e-3f) << x << "," << y;
            }
            lit += a > 0.5f;
        }
    EXPECT_GT(lit, 0) << "a tone shows bars";
}

TEST_F(WaveImageInputTest, ClonesShareTheShadersOfTheRegisteredInstance)
{
    auto a = create<WaveImageInput>(u"音声波形表示");
    auto b = create<WaveImageInput>(u"音声波形表示");
    ASSERT_NE(a->commonResource(), nullptr);
    EXPECT_EQ(a->commonResource(), b->commonResource());
}

} // namespace
