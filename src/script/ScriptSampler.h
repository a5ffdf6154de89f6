#pragma once
// The five sampler names of script shaders: "clip" (linear, transparent border), "clamp"
// (linear, edge pixel), "loop" (linear, repeat), "mirror" (linear, mirrored) and "dot"
// (nearest, transparent border); shared states of the resource service.
#include <string_view>

namespace Platform {
class GpuSampler;
}

namespace Plugin {

// Throws the script error "invalid shader sampler type" for any other name.
Platform::GpuSampler* getSamplerState(std::string_view name);
// The sampler of a shader call that names none: "clamp", so a pass never samples with
// whatever an earlier drawing left bound.
Platform::GpuSampler* getDefaultSamplerState();

} // namespace Plugin
