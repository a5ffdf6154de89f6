#pragma once
// The eight sampler states; scripts name five of them ("clip", "clamp", "loop", "mirror",
// "dot"). Only the top level of a texture is ever sampled.
#include <string_view>

#include "shader/StateTable.h"

namespace Shader {

class SamplerStateList : public StateTable<Platform::GpuSampler, 8> {
public:
    SamplerStateList();
    static const Platform::GpuSamplerDesc& description(int index);
    // The entry a script names, or -1.
    static int findScriptName(std::string_view name);
    static SamplerStateList& shared();
};

} // namespace Shader
