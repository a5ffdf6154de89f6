#pragma once
// Hexadecimal digits of the item, palette and legacy text forms.
#include <cstdint>
#include <string>

namespace Effect::HexText {

// The value of one hex digit (either case), or -1.
inline int digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends a byte as two lower-case digits ("%02x").
inline void appendByte(std::string& out, uint8_t byte)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
}

} // namespace Effect::HexText
