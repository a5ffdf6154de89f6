#pragma once
// The 22 blend states every drawing picks by index. Entry 0 is source-over for premultiplied
// colours, 4 a plain overwrite; 5 to 7 use the shader's second colour output, 14, 20 and 21
// the blend factor of the draw.
#include "shader/StateTable.h"

namespace Shader {

class BlendStateList : public StateTable<Platform::GpuBlendState, 22> {
public:
    BlendStateList();
    static const Platform::GpuBlendDesc& description(int index);
    // The process-wide list (the graphics resource set points at it).
    static BlendStateList& shared();
};

} // namespace Shader
