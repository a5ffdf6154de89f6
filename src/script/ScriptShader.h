#pragma once
// Running a script's own shaders: a pixel shader drawn as one full-target pass into one
// output image, and a compute shader dispatched over any number of output images. Outputs
// and inputs are named buffers; an input that is also an output is read from a copy taken
// before the pass. Constants are the script's numbers as floats at b0.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "script/ScriptBufferHost.h"
#include "script/ScriptBufferList.h"

namespace Platform {
class GpuBlendState;
}

namespace Plugin::ScriptShader {

// The constant floats padded with zeros to whole registers of four.
std::vector<float> makeConstants(std::vector<float> values);
// The blend state of a name: "copy" (also for none), "draw", "mask", "add"; else the script
// error "invalid shader blend mode".
const Platform::GpuBlendState* getBlendState(const std::optional<std::string_view>& name);

struct PixelCall {
    std::string_view shader;
    Media::ShaderBufferList outputs;
    Media::ShaderBufferList inputs;
    std::vector<float> constants;
    std::optional<std::string_view> blend;
    std::optional<std::string_view> sampler;
};

struct ComputeCall {
    std::string_view shader;
    Media::ShaderBufferList outputs;
    Media::ShaderBufferList inputs;
    std::vector<float> constants;
    int64_t x = 1, y = 1, z = 1;
    std::optional<std::string_view> sampler;
};

// Script errors: "invalid shader name", "invalid shader output parameter" (a pixel pass
// writes exactly one image, a compute pass at least one), "invalid shader blend mode",
// "invalid shader sampler type".
void runPixelShader(ScriptBufferHost& host, PixelCall& call);
// A group count outside 1 to the device's limit is not dispatched (a SCRIPT line says so).
void runComputeShader(ScriptBufferHost& host, ComputeCall& call);

} // namespace Plugin::ScriptShader
