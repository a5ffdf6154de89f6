#pragma once
// The three rasterizer states: 0 solid without culling, 1 solid culling back faces,
// 2 wireframe.
#include "shader/StateTable.h"

namespace Shader {

class RasterizerStateList : public StateTable<Platform::GpuRasterizerState, 3> {
public:
    RasterizerStateList();
    static const Platform::GpuRasterizerDesc& description(int index);
    static RasterizerStateList& shared();
};

} // namespace Shader
