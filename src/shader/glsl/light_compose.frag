#version 450
#extension GL_GOOGLE_include_directive : require
// The whole lit picture, grown by range on every side: the object (texture1, at range,
// range) lit inside, over its glow.
#include "light_compose.glsl"

layout(binding = 1) uniform texture2D texture1;
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 position = pixelPosition();
    const int r = clamp(range, 0, 16384);
    const ivec2 objectAt = position - ivec2(r);
    vec4 object = loadTexel(texture1, objectAt);
    if (unfolded(inner) > 0.0)
        object.rgb += innerLight(objectAt, textureSize(texture1, 0).x) * object.a;
    const vec4 around = glow * meanAlpha(position) * color;
    target = object + around * (1.0 - object.a);
}
