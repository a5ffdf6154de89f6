#version 450
#extension GL_GOOGLE_include_directive : require
// Gradient drawn atop the picture (texture0) into a new picture in one pass: col0 on one
// side, col1 on the other, mixed by a smooth step of the distance along the direction
// (line), from the centre (circle), in the turned diamond (rectangle) or across the line
// (band); composed with the picture by the blend mode at the opacity (mode 0 scales the
// gradient alone; the others leave the picture where the gradient is transparent), then
// source x picture alpha + picture x (1 - source alpha), the picture's alpha kept. The
// pixel constant holds the blend mode (low byte) and the shape (next byte), so only their
// own branches are compiled.
#extension GL_EXT_samplerless_texture_functions : require
#include "blend_mode.glsl"

layout(constant_id = 0) const int kPixelConstant = 0;
const int kMode = kPixelConstant & 255;
const int kShape = (kPixelConstant >> 8) & 255;

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    vec4 col0;
    vec4 col1;
    vec2 offset;
    vec2 direction;
    float range;
    float opacity;
};
layout(location = 0) out vec4 target;

// The smooth step of a / range; a width of 0 gives its limit, a hard edge, never NaN.
float ease(float a)
{
    const float t = range > 0.0 ? clamp(a / range, 0.0, 1.0) : (a > 0.0 ? 1.0 : 0.0);
    return t * t * (3.0 - 2.0 * t);
}

void main()
{
    const vec2 p = gl_FragCoord.xy + offset;
    float w = 0.0;
    if (kShape == 0)
        w = 1.0 - ease(dot(p, direction) + range * 0.5);
    else if (kShape == 1)
        w = ease(length(p));
    else if (kShape == 2)
        w = 1.0 - ease(range - abs(dot(p, direction)) - abs(dot(p, vec2(-direction.y, direction.x))));
    else if (kShape == 3)
        w = 1.0 - ease(range - abs(dot(p, direction)));
    const vec4 gradient = col0 + w * (col1 - col0);
    const vec4 picture = texelFetch(texture0, ivec2(gl_FragCoord.xy), 0);
    vec4 source;
    if (kMode == 0) {
        source = gradient * opacity;
    } else {
        if (gradient.a < 0.001) {
            target = picture;
            return;
        }
        source = composeBlendMode(kMode, gradient, picture, opacity);
    }
    target = vec4(source.rgb * picture.a + picture.rgb * (1.0 - source.a), picture.a);
}
