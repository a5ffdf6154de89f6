#include "effect/object/OutputAudioEffect.h"

#include <algorithm>

#include "media/AudioBuffer.h"
#include "render/RenderSection.h"

namespace Effect {

namespace {

// out[i] += gain x in[i]; the compiler vectorises the plain loop over the padded channels.
void addScaled(float* out, const float* in, float gain, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        out[i] += gain * in[i];
}

} // namespace

void OutputAudioEffect::mixAudio(Render::RenderSection& section, Media::AudioBuffer& output,
    const Media::AudioBuffer& input)
{
    float left = section.gainLeft;
    float right = section.gainRight;
    // The audio group's gains of this frame live in its scope record, not in the effect.
    if (section.groupAudio && section.groupAudioScope) {
        left *= section.groupAudioScope->gainLeft;
        right *= section.groupAudioScope->gainRight;
    }
    if (section.volume) {
        left *= section.volume->left;
        right *= section.volume->right;
    }
    const int32_t n = std::min(output.getSamples(), input.getSamples());
    if (n <= 0 || output.getChannels() < 1 || input.getChannels() < 1)
        return;
    addScaled(output.getChannel(0), input.getChannel(0), left, n);
    float* outRight = output.getChannel(output.getChannels() > 1 ? 1 : 0);
    const float* inRight = input.getChannel(input.getChannels() > 1 ? 1 : 0);
    addScaled(outRight, inRight, right, n);
}

} // namespace Effect
