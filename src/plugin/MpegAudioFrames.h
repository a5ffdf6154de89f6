#pragma once
// The coded frames of MPEG audio (MP3, and layers I and II) stored one after another, as in
// a WAV file's data chunk, found by their headers: a second of the sound is then found by
// its frame, as an AVI file's index gives it, and its decoding starts a few frames before.
#include <cstdint>
#include <vector>

#include "plugin/AudioStreamInput.h"
#include "plugin/ByteSource.h"

namespace Plugin {

struct MpegAudioFrames {
    std::vector<AudioStreamInput::Chunk> frames; // `before` counts the frames' bytes only
    uint32_t samplesPerFrame = 0;
};

// The frames among the bytes [start, start + size) of the source whose headers name the
// sample rate; bytes between them (tags, damage) are passed over. False when none is found,
// or when they disagree on their length in samples.
bool findMpegAudioFrames(ByteSource& source, uint64_t start, uint64_t size, uint32_t sampleRate,
    MpegAudioFrames& found);

} // namespace Plugin
