#pragma once
// The three rasterizer states: 0 solid without culling, 1 solid culling back faces,
// 2 wireframe.
#include <array>

#include "platform/gpu/GpuObjects.h"
#include "shader/ComResource.h"

namespace Shader {

class RasterizerStateList {
public:
    static constexpr int kCount = 3;
    RasterizerStateList();
    Media::ComResource<Platform::GpuRasterizerState>& operator[](int index) { return entries.at(index); }
    static const Platform::GpuRasterizerDesc& description(int index);
    static RasterizerStateList& shared();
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
    std::array<Media::ComResource<Platform::GpuRasterizerState>, kCount> entries;
};

} // namespace Shader
