#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// The flash's rays away from the object, tinted and scaled: a pixel's samples cover a long
// stretch of the ray through it, so their mean is the ray's sum from the stretch's near end
// outward (texture0, between the two nearest rays) over its length, as long as the ray holds
// nothing past the stretch's far end, which is so outside the object's rectangle and the
// centre's (and a few pixels' margin). There, and for the object, the pass that finishes
// that rectangle (flash_finish.comp) draws again.
#include "flash.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(location = 0) out vec4 target;

void main()
{
    const RayPlace place = rayPlace(texture0, gl_FragCoord.xy + offset - center);
    const int last = textureSize(texture0, 0).x - 1;
    const float from = place.distance * lowEnd, to = place.distance * highEnd;
    const vec4 upper = sumFrom(texture0, place.row, from, last), lower = sumFrom(texture0, place.row + 1, from, last);
    target = tinted(mix(upper, lower, place.between) / (to - from));
}
