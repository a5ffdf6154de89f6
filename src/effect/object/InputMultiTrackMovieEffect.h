#pragma once
// The media inputs that read files (movie and sound): the track choice of multi-track
// files, and the slots and requests the two share.
#include <cstdint>
#include <memory>
#include <string>

#include "effect/object/InputMovieEffect.h"

namespace Media {
class WaveformBuffer;
}

namespace Effect {

class EffectItemInteger;

class InputMultiTrackMovieEffect : public InputMovieEffect {
public:
    InputMultiTrackMovieEffect(EffectItemNumber& position, EffectItemNumber& speed, EffectItemFile& file,
        EffectItemInteger& track, EffectItemCheck& loop, int32_t mode);

    EffectItemInteger* trackItem;

    // The track of the cache requests: "トラック" within the file's tracks, else 0.
    int32_t getRequestTrack() const override;

protected:
    // Requests 1 to 5 and 100. video: the movie input, whose file change rebuilds the
    // settings pane and sets "音声付き" (hasSound) afterwards.
    bool handleRequest(const EffectRequest& request, bool video, EffectItemInteger* hasSound);
    void updateTrackState();
    std::shared_ptr<Media::WaveformBuffer> readWaveform();
    float waveformPosition(Render::RenderSection& section);
    std::u16string displayName(const EffectBase& self) const;
    bool acceptsPath(const std::u16string& path) const;
};

} // namespace Effect
