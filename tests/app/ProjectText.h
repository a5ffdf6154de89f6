#pragma once
// Project files written as text for the end-to-end tests: one scene and its objects, each
// object a list of effect sections ("effect name" then "key=value" lines).
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace TestSupport {

inline std::string sceneHeader(int width, int height, int rate = 30, int scale = 1, int audioRate = 48000)
{
    return "[project]\nversion=2001900\n[scene.0]\nscene=0\nvideo.width=" + std::to_string(width)
        + "\nvideo.height=" + std::to_string(height) + "\nvideo.rate=" + std::to_string(rate)
        + "\nvideo.scale=" + std::to_string(scale) + "\naudio.rate=" + std::to_string(audioRate) + "\n";
}

// An object on a layer over frames [start, end]: its input, output and filters with their items.
inline std::string object(int index, int layer, int start, int end, const std::vector<std::string>& effects)
{
    std::string text = "[" + std::to_string(index) + "]\nlayer=" + std::to_string(layer) + "\nframe="
        + std::to_string(start) + "," + std::to_string(end) + "\n";
    for (size_t i = 0; i < effects.size(); ++i)
        text += "[" + std::to_string(index) + "." + std::to_string(i) + "]\neffect.name=" + effects[i] + "\n";
    return text;
}

// A 16-bit stereo WAV at 48 kHz: a 1 kHz sine at half scale.
inline void writeSine(const std::filesystem::path& path, int seconds)
{
    const int rate = 48000, samples = rate * seconds;
    std::string data;
    auto u16 = [&](uint16_t v) { data.push_back(char(v & 0xff)); data.push_back(char(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(uint16_t(v & 0xffff)); u16(uint16_t(v >> 16)); };
    data += "RIFF";
    u32(36 + uint32_t(samples) * 4);
    data += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    data += "data";
    u32(uint32_t(samples) * 4);
    for (int i = 0; i < samples; ++i) {
        const auto v = int16_t(std::lround(16383.0 * std::sin(2.0 * M_PI * 1000.0 * i / rate)));
        u16(uint16_t(v));
        u16(uint16_t(v));
    }
    std::ofstream(path, std::ios::binary) << data;
}

} // namespace TestSupport
