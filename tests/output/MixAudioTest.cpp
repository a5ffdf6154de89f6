// The mixing step of the sound outputs: the section's gains times the enclosing audio
// group's (kept in its scope record) and the layer's, over the samples both buffers hold,
// with a mono side feeding or receiving both channels.
#include <gtest/gtest.h>

#include <memory>

#include "effect/object/OutputAudioEffect.h"
#include "media/AudioBuffer.h"
#include "render/RenderSection.h"

namespace {

// Fills channel 0 with left and, where there is a second channel, channel 1 with right; for a mono
// buffer the right value has no effect.
std::unique_ptr<Media::AudioBuffer> constant(int32_t samples, int32_t channels, float left, float right)
{
    auto buffer = std::make_unique<Media::AudioBuffer>();
    buffer->allocate(samples, channels);
    for (int32_t i = 0; i < samples; ++i) {
        buffer->getChannel(0)[i] = left;
        if (channels > 1)
            buffer->getChannel(1)[i] = right;
    }
    return buffer;
}

TEST(MixAudio, GainsOfSectionGroupAndLayerMultiplyOverTheCommonSamples)
{
    struct Case {
        const char* what;
        int32_t outSamples, outChannels, inSamples, inChannels;
        float inLeft, inRight;
        float gainLeft, gainRight;
        float groupLeft, groupRight; // 0: no audio group
        float layerLeft, layerRight; // 0: no layer volume
        float wantLeft, wantRight;   // over the common samples, onto an output of (0.1, 0.2)
    };
    // Worked through for some rows: stereo gives 0.1 + 0.5 * 1 = 0.6 and 0.2 - 0.25 * 0.5 = 0.075;
    // a mono input gives 0.1 + 0.5 * 0.5 = 0.35 and 0.2 + 0.5 * 2 = 1.2; a mono output sums 0.1 +
    // 0.5 + 0.25 = 0.85.
    const Case cases[] = {
        {"stereo into stereo", 8, 2, 8, 2, 0.5f, -0.25f, 1, 0.5f, 0, 0, 0, 0, 0.6f, 0.075f},
        {"mono feeds both channels", 8, 2, 8, 1, 0.5f, 0, 0.5f, 2, 0, 0, 0, 0, 0.35f, 1.2f},
        {"mono output takes both", 8, 1, 8, 2, 0.5f, 0.25f, 1, 1, 0, 0, 0, 0, 0.85f, 0.85f},
        {"an audio group halves the left", 8, 2, 8, 2, 0.5f, 0.5f, 1, 1, 0.5f, 1, 0, 0, 0.35f, 0.7f},
        {"the layer's volume", 8, 2, 8, 2, 0.5f, 0.5f, 1, 1, 0, 0, 2, 0, 1.1f, 0.2f},
        {"a shorter input leaves the rest", 16, 2, 5, 2, 1, 1, 1, 1, 0, 0, 0, 0, 1.1f, 1.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Render::RenderSection section;
        section.gainLeft = c.gainLeft;
        section.gainRight = c.gainRight;
        // The left gain alone decides whether there is a group, so a case that mutes a group's
        // left side cannot be written this way. The gains go into the scope record, the object
        // itself stays empty.
        if (c.groupLeft > 0) {
            section.groupAudio = std::make_shared<Edit::Object>();
            section.groupAudioScope = std::make_shared<Render::ScopeRecord>();
            section.groupAudioScope->gainLeft = c.groupLeft;
            section.groupAudioScope->gainRight = c.groupRight;
        }
        // Here too the left value switches the volume on. The layer case uses (2, 0): the right
        // input is silenced and the output keeps its 0.2.
        if (c.layerLeft > 0)
            section.volume = std::make_shared<Media::Volume>(Media::Volume{c.layerLeft, c.layerRight});
        auto out = constant(c.outSamples, c.outChannels, 0.1f, 0.2f);
        auto in = constant(c.inSamples, c.inChannels, c.inLeft, c.inRight);
        Effect::OutputAudioEffect::mixAudio(section, *out, *in);
        const float* left = out->getChannel(0);
        // With a mono output both pointers name the same samples, so such a case must want the
        // same value twice.
        const float* right = out->getChannel(c.outChannels > 1 ? 1 : 0);
        const int32_t n = std::min(c.outSamples, c.inSamples);
        for (int32_t i = 0; i < c.outSamples; ++i) {
            if (i < n) {
                EXPECT_FLOAT_EQ(left[i], c.wantLeft) << i;
                EXPECT_FLOAT_EQ(right[i], c.wantRight) << i;
            } else {
                // Past the shorter input the output must hold what it held before the mixing:
                // samples 5 to 15 in the last case.
                EXPECT_FLOAT_EQ(left[i], 0.1f) << i;
                EXPECT_FLOAT_EQ(right[i], 0.2f) << i;
            }
        }
    }
}

} // namespace
