#pragma once
// Movie files written byte by byte for the tests, where the exact samples matter.
#include <cstdint>
#include <string>

namespace TestSupport {

// An uncompressed YUY2 AVI of one frame whose pixel pairs are all (Y, U, Y, V) as given:
// what a capture card writes, read without any codec.
inline std::string yuy2Avi(int width, int height, uint8_t y, uint8_t u, uint8_t v)
{
    auto chunk = [](const char* id, const std::string& data) {
        std::string out(id, 4);
        for (int i = 0; i < 4; ++i)
            out += char((data.size() >> (8 * i)) & 0xff);
        return out + data + (data.size() & 1 ? std::string(1, '\0') : std::string());
    };
    auto list = [&](const char* type, const std::string& body) { return chunk("LIST", std::string(type, 4) + body); };
    auto put = [](std::string& out, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out[at + size_t(i)] = char((value >> (8 * i)) & 0xff);
    };
    const size_t rowBytes = size_t(2 * width + 3) / 4 * 4;
    std::string strh(56, '\0');
    strh.replace(0, 4, "vids");
    strh.replace(4, 4, "YUY2");
    put(strh, 20, 1);  // dwScale
    put(strh, 24, 30); // dwRate
    put(strh, 32, 1);  // dwLength
    std::string strf(40, '\0');
    put(strf, 0, 40);
    put(strf, 4, uint32_t(width));
    put(strf, 8, uint32_t(height));
    put(strf, 12, 1 | 16 << 16); // planes, bits
    strf.replace(16, 4, "YUY2");
    put(strf, 20, uint32_t(rowBytes * size_t(height)));
    std::string picture;
    for (int row = 0; row < height; ++row) {
        std::string bytes;
        while (bytes.size() < rowBytes)
            bytes += std::string{char(y), char(u), char(y), char(v)};
        picture += bytes.substr(0, rowBytes);
    }
    const std::string body = "AVI " + list("hdrl", chunk("avih", std::string(56, '\0'))
        + list("strl", chunk("strh", strh) + chunk("strf", strf))) + list("movi", chunk("00db", picture));
    return chunk("RIFF", body);
}

} // namespace TestSupport
