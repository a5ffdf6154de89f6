#version 450
#extension GL_EXT_samplerless_texture_functions : require
// リサイズ without interpolation: each pixel takes the texel its centre falls on, its
// position times inverseRatio (the picture's size over the target's), kept inside the
// picture. Loaded texel by texel, so the software device reads it in its storage-read form,
// without a sampler's arithmetic.
layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    vec2 inverseRatio;
};
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 last = textureSize(texture0, 0) - 1;
    target = texelFetch(texture0, clamp(ivec2(gl_FragCoord.xy * inverseRatio), ivec2(0), last), 0);
}
