#pragma once
// Fields of the little-endian records stored in media files, read from unaligned bytes.
#include <cstdint>

namespace Media::LittleEndian {

inline uint16_t read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t read32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace Media::LittleEndian
