#pragma once
// The 22 blend states every drawing picks by index. Entry 0 is source-over for premultiplied
// colours, 4 a plain overwrite; 5 to 7 use the shader's second colour output, 14, 20 and 21
// the blend factor of the draw.
#include "shader/StateTable.h"

namespace Shader {

class BlendStateList : public StateTable<Platform::GpuBlendState, 22> {
public:
    // The entries filters draw with, by what they do to a destination D for a source S
    // (premultiplied colour c, alpha a).
    enum Index : int {
        kOver = 0,                            // S.c + D.c(1 - S.a), S.a + D.a(1 - S.a)
        kAtop = 3,                            // S.c D.a + D.c(1 - S.a), D.a
        kCopy = 4,                            // S replaces D
        kSecondAlphaInverse = 5,              // S(1 - m) + D m, m the second output's alpha
        kSecondAlpha = 6,                     // S m + D(1 - m)
        kMultiplyBySourceAlpha = 8,           // D.c S.a, D.a S.a (the mask)
        kInverseMask = 9,                     // D.c(1 - S.a), D.a(1 - S.a)
        kAddColourOverAlpha = 12,             // S.c + D.c, S.a + D.a(1 - S.a)
        kAddColourUnionAlpha = 13,            // S.c + D.c, S.a(1 - D.a) + D.a
        kRecolour = 15,                       // S.c D.a, S.a D.a
        kColourTimesSourceAlpha = 17,         // D.c S.a, D.a
        kAddColourTimesDestinationAlpha = 19, // D.c + S.c D.a, D.a
    };

    BlendStateList();
    static const Platform::GpuBlendDesc& description(int index);
    // The process-wide list (the graphics resource set points at it).
    static BlendStateList& shared();
};

} // namespace Shader
