#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// The flash over one rectangle of the target, one invocation a row of it: the pixels near
// the centre take their rays sample by sample from the object (texture0), the others keep
// the rays already drawn; then the object is composed with them.
#define FLASH_BOX 1
#include "flash.glsl"

layout(local_size_x = 16, local_size_y = 1, local_size_z = 1) in;
layout(binding = 0) uniform texture2D texture0;
layout(binding = 48, rgba16f) uniform image2D dst;

// A texel, transparent outside the picture.
vec4 loadTexel(texture2D source, ivec2 position)
{
    const ivec2 inside = clamp(position, ivec2(0), max(textureSize(source, 0) - 1, ivec2(0)));
    const vec4 texel = texelFetch(source, inside, 0);
    return inside == position ? texel : vec4(0.0);
}

#include "radial_samples.glsl"

void main()
{
    const int row = int(gl_GlobalInvocationID.x);
    const ivec2 size = imageSize(dst);
    if (row >= box.w || box.y + row >= size.y)
        return;
    const int end = min(box.x + box.z, size.x);
    for (int x = box.x; x < end; ++x) {
        const ivec2 pixel = ivec2(x, box.y + row);
        const vec2 p = vec2(pixel) + 0.5 + offset;
        vec4 light;
        if (length(p - center) < exactRadius)
            light = tinted(radialSamples(texture0, p, center, sampleNum, sampleStep));
        else
            light = imageLoad(dst, pixel);
        imageStore(dst, pixel, composed(light, loadTexel(texture0, pixel + inputOffset), mode));
    }
}
