#version 450
#extension GL_GOOGLE_include_directive : require
// The transparency inversion of 反転: transparent becomes opaque white, any other pixel takes
// alpha 1 - a with its straight colour.
#include "fetch.glsl"
layout(binding = 0) uniform texture2D texture0;
layout(location = 0) out vec4 target;
void main()
{
    const vec4 t = loadTexel(texture0, pixelPosition());
    if (t.a < 0.001) {
        target = vec4(1.0);
        return;
    }
    const float a = 1.0 - t.a;
    target = vec4(t.rgb / t.a * a, a);
}
