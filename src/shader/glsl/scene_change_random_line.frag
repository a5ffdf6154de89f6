#version 450
#extension GL_GOOGLE_include_directive : require
// Scene change "random line": the picture is cut into divideX columns and divideY rows
// (one of them 0); each line has its own random value from the random texture and stops
// being drawn once the progress ratio passes it.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D random;
layout(std140, binding = 32) uniform constant0 {
    float ratio;
    uint divideX;
    uint divideY;
};
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 size = textureSize(texture0, 0);
    const ivec2 p = pixelPosition();
    const uint k = uint(p.x) * divideX / uint(size.x) + uint(p.y) * divideY / uint(size.y);
    if (texelFetch(random, ivec2(int(k % 256u), int(k / 256u)), 0).r < ratio)
        discard;
    target = loadTexel(texture0, p);
}
