#version 450
#extension GL_GOOGLE_include_directive : require
// The flash's rays away from the object, tinted and scaled: a pixel's samples cover a long
// stretch of the ray through it, so their mean is the ray's sum from the stretch's near end
// outward (between the two nearest rays) over its length, as long as the ray holds nothing
// past the stretch's far end, which is so outside the object's rectangle and the centre's
// (and a few pixels' margin). There, and for the object, the pass that finishes that
// rectangle (flash_near.frag) draws again.
#include "flash.glsl"

layout(location = 0) out vec4 target;

void main()
{
    target = tinted(nearMean(rayPlace(gl_FragCoord.xy + offset - center)));
}
