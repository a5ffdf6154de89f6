#pragma once
// Codecs that faulted once are not called again in this process: their state after the
// fault is unknown. Keyed by the kind and the WAVE format tag or FourCC.
#include <cstdint>

namespace Media::CodecFaults {

enum class Kind { Audio, Video };

void record(Kind kind, uint32_t code);
bool faulted(Kind kind, uint32_t code);

} // namespace Media::CodecFaults
