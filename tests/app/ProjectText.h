#pragma once
// Project files written as text for the end-to-end tests: one scene and its objects, each
// object a list of effect sections ("effect name" then "key=value" lines).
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

} // namespace TestSupport
