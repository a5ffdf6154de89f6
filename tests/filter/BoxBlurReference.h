#pragma once
// The box blur on the CPU, as the blur engine defines it: the reference of the blur and of
// the filters built on it.
#include "FilterTestSupport.h"

namespace FilterTest {

// One box pass along an axis as the blur defines it: grow mode widens by 2r and output n
// averages input n - 2r ... n; keep modes average n - r ... n + r.
inline Picture boxPass(const Picture& in, int axis, int r, int mode)
{
    const bool grow = mode == 0;
    Picture out(in.width + (grow && axis == 0 ? 2 * r : 0), in.height + (grow && axis == 1 ? 2 * r : 0));
    for (uint32_t y = 0; y < out.height; ++y)
        for (uint32_t x = 0; x < out.width; ++x) {
            Pixel sum{};
            for (int k = grow ? -2 * r : -r; k <= (grow ? 0 : r); ++k) {
                const Pixel p = texel(in, int64_t(x) + (axis == 0 ? k : 0), int64_t(y) + (axis == 1 ? k : 0), mode == 2);
                for (int c = 0; c < 4; ++c)
                    sum[c] += p[c];
            }
            for (int c = 0; c < 4; ++c)
                out.at(x, y)[c] = sum[c] / float(2 * r + 1);
        }
    return out;
}

inline Picture boxBlur(Picture p, int vertical, int horizontal, int mode)
{
    const int passes[4][2] = {{1, vertical - vertical / 2}, {0, horizontal - horizontal / 2}, {1, vertical / 2},
        {0, horizontal / 2}};
    for (const auto& pass : passes)
        if (pass[1] > 0)
            p = boxPass(p, pass[0], pass[1], mode);
    return p;
}

} // namespace FilterTest
