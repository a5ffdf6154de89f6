#pragma once
// Three-byte pixels widened to four and narrowed back: 24-bit DIB rows against 32-bit
// images both ways, and RGB picture rows into RGBA. Nothing past count pixels is read or
// written, as a row may end right after its last pixel.
#include <cstdint>

namespace Platform::PixelRows {

// count three-byte pixels into four-byte ones whose fourth byte is fourth.
void widen(uint8_t* target, const uint8_t* source, int32_t count, uint8_t fourth);
// count four-byte pixels into their first three bytes.
void narrow(uint8_t* target, const uint8_t* source, int32_t count);

} // namespace Platform::PixelRows
