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

// A figure effect drawing a square of a side and a colour ("rrggbb").
inline std::string square(int size, const std::string& colour)
{
    return "図形\n図形の種類=四角形\nサイズ=" + std::to_string(size) + "\n色=" + colour;
}

// A 16-bit stereo WAV, at 48 kHz unless another rate is asked for: a 1 kHz sine at half scale.
inline void writeSine(const std::filesystem::path& path, int seconds, int rate = 48000)
{
    const int samples = rate * seconds;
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

// The text of the object on a layer, its effects' sections included ("" when none is there).
inline std::string objectOnLayer(std::string project, int layer)
{
    std::erase(project, '\r');
    // Object sections are "[n]"; the sections of its effects, "[n.m]", follow it.
    const std::string key = "\nlayer=" + std::to_string(layer) + "\n";
    size_t at = project.find("\n[");
    while (at != std::string::npos) {
        const std::string name = project.substr(at + 2, project.find(']', at) - at - 2);
        size_t next = project.find("\n[", at + 1);
        const std::string own = project.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos && (own + "\n").find(key) != std::string::npos) {
            while (next != std::string::npos && project.compare(next + 2, name.size() + 1, name + ".") == 0)
                next = project.find("\n[", next + 1);
            return project.substr(at, next == std::string::npos ? std::string::npos : next - at);
        }
        at = next;
    }
    return {};
}

} // namespace TestSupport
