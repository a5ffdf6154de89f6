#pragma once
// The 22 blend states every drawing picks by index. Entry 0 is source-over for premultiplied
// colours, 4 a plain overwrite; 5 to 7 use the shader's second colour output, 14, 20 and 21
// the blend factor of the draw.
#include <array>

#include "platform/gpu/GpuObjects.h"
#include "shader/ComResource.h"

namespace Shader {

class BlendStateList {
public:
    static constexpr int kCount = 22;
    BlendStateList();
    Media::ComResource<Platform::GpuBlendState>& operator[](int index) { return entries.at(index); }
    static const Platform::GpuBlendDesc& description(int index);
    // The process-wide list (the graphics resource set points at it).
    static BlendStateList& shared();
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
    std::array<Media::ComResource<Platform::GpuBlendState>, kCount> entries;
};

} // namespace Shader
