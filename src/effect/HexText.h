#pragma once
// Hexadecimal digits of the item, palette and legacy text forms.
#include <cstdint>
#include <string>

#include "system/NumberText.h"

namespace Effect::HexText {

// The value of one hex digit (either case), or -1.
inline int digit(char c) { return System::NumberText::hexDigit(static_cast<unsigned char>(c)); }

// Appends a byte as two lower-case digits ("%02x").
inline void appendByte(std::string& out, uint8_t byte)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
}

} // namespace Effect::HexText
