#version 450
#extension GL_GOOGLE_include_directive : require
// The colour inversion of 反転. On the straight colour as Y, U, V it is Y' = step Y + offset,
// U' = invert U, V' = invert V, converted back: a linear map, so the premultiplied colour c
// becomes transform c + offset x alpha, the matrix worked out once on the CPU. Nearly
// transparent pixels are copied.
#include "fetch.glsl"
layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    vec4 rows[3]; // the 3 x 3 transform by rows (fourth components unused)
    float offset;
};
layout(location = 0) out vec4 target;
void main()
{
    const vec4 t = loadTexel(texture0, pixelPosition());
    if (t.a < 0.001) {
        target = t;
        return;
    }
    target = vec4(dot(rows[0].rgb, t.rgb), dot(rows[1].rgb, t.rgb), dot(rows[2].rgb, t.rgb), 0.0)
        + vec4(vec3(offset * t.a), t.a);
}
