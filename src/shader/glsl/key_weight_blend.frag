#version 450
#extension GL_GOOGLE_include_directive : require
// A key's weights (texture0, packed 2 x 2) as alpha for the multiply blend over the
// picture: a pixel whose own weight is below 0.001 vanishes, any other keeps its weight
// corrected by its neighbourhood. The blend reads the picture for less than a texture read
// would.
#include "fetch.glsl"
#include "key_border.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    float divie;
};
layout(location = 0) out vec4 target;

void main()
{
    const vec2 weight = keyWeight(texture0, pixelPosition(), divie);
    target = vec4(0.0, 0.0, 0.0, weight.x >= 0.001 ? weight.y : 0.0);
}
