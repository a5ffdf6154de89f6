#pragma once
// The mixing step of the effects that put an object's sound into the frame's mix: the
// section's gains, times the enclosing audio group's and the layer's, over the samples both
// buffers hold. A mono side feeds (or receives) both channels.
namespace Render {
class RenderSection;
}
namespace Media {
class AudioBuffer;
}

namespace Effect {

class OutputAudioEffect {
public:
    static void mixAudio(Render::RenderSection& section, Media::AudioBuffer& output, const Media::AudioBuffer& input);

protected:
    OutputAudioEffect() = default;
    ~OutputAudioEffect() = default;
};

} // namespace Effect
