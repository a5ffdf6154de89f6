#version 450
#extension GL_GOOGLE_include_directive : require
// Drop shadow result: the object (texture1) at the pixel plus objectOffset, drawn over the
// shadow (texture0) at the pixel plus shadowOffset, both transparent outside their pictures.
// One pass in place of copying the shadow and blending the object over the copy: the same
// sums as the over blend, S + D (1 - S.a) on every channel.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D texture1;
layout(std140, binding = 32) uniform constant0 {
    ivec2 shadowOffset;
    ivec2 objectOffset;
};
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 position = pixelPosition();
    const vec4 shadow = loadTexel(texture0, position + shadowOffset);
    const vec4 object = loadTexel(texture1, position + objectOffset);
    target = object + shadow * (1.0 - object.a);
}
