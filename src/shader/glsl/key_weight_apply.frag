#version 450
#extension GL_GOOGLE_include_directive : require
// A key's weights (texture1, packed two by one) applied to the picture (texture0) into a new
// picture: a pixel whose own weight is below 0.001 vanishes, any other is scaled by its
// weight corrected by its neighbourhood. A new picture rather than a blend over the old: the
// old is often a copy still waiting to be made, which a software device would make on one
// thread while the rest wait.
#include "fetch.glsl"
#include "key_border.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D texture1;
layout(std140, binding = 32) uniform constant0 {
    float divie;
};
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 position = pixelPosition();
    const vec2 weight = keyWeight(texture1, position, divie);
    const vec4 pixel = texelFetch(texture0, position, 0);
    target = weight.x >= 0.001 ? pixel * weight.y : vec4(0.0);
}
