#pragma once
// The eight sampler states; scripts name five of them ("clip", "clamp", "loop", "mirror",
// "dot").
#include <array>
#include <string_view>

#include "platform/gpu/GpuObjects.h"
#include "shader/ComResource.h"

namespace Shader {

class SamplerStateList {
public:
    static constexpr int kCount = 8;
    SamplerStateList();
    Media::ComResource<Platform::GpuSampler>& operator[](int index) { return entries.at(index); }
    static const Platform::GpuSamplerDesc& description(int index);
    // The entry a script names, or -1.
    static int findScriptName(std::string_view name);
    static SamplerStateList& shared();
    // Releases every made state (before the device goes).
    void releaseAll();
    // Entries made so far (tests of first-use creation).
    int createdCount() const
    {
        int n = 0;
        for (const auto& e : entries)
            n += e.created();
        return n;
    }
private:
    std::array<Media::ComResource<Platform::GpuSampler>, kCount> entries;
};

} // namespace Shader
