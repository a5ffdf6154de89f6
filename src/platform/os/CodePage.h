#pragma once
// Conversions between the legacy Japanese code page (CP932) and UTF-8.
#include <string>
#include <string_view>

namespace Platform {

// CP932 bytes to UTF-8; a byte that starts no valid character becomes U+FFFD.
std::string cp932ToUtf8(std::string_view cp932);
// UTF-8 to CP932; characters the code page lacks (and invalid UTF-8) become "?".
std::string utf8ToCp932(std::string_view utf8);

} // namespace Platform
