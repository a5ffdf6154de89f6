#version 450
#extension GL_GOOGLE_include_directive : require
// Image shader 22: logarithmic compression, the inverse of shader 21:
// (ln c - 1) x baseInverse per colour channel, never below 0; alpha kept. A blur that grows
// the picture averages transparent margins (0, not e^1) into the edge, which would give
// negative premultiplied colour: a dark ring wherever the result is drawn over something.
// Channels at or below 0 are taken as the smallest positive float instead of giving NaN.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    float baseInverse;
};
layout(location = 0) out vec4 target;

void main()
{
    const vec4 t = loadTexel(texture0, pixelPosition());
    target = vec4(max((log(max(t.rgb, vec3(1.17549435e-38))) - 1.0) * baseInverse, vec3(0.0)), t.a);
}
