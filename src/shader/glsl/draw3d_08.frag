#version 450
// 3D pixel shader 8 (UV shadow map): keeps the nearest depth from the light with its
// square (moments for soft shadows), skipping texels less than half opaque.
layout(binding = 16) uniform sampler sampler0;
layout(binding = 0) uniform texture2D texture0;
layout(binding = 48, rg32f) uniform image2D depthBuffer;
layout(location = 0) in vec2 TEXCOORD;
layout(location = 1) in float COLOR;

void main()
{
    const ivec2 p = ivec2(gl_FragCoord.xy);
    const float z = gl_FragCoord.z;
    if (z >= imageLoad(depthBuffer, p).r)
        discard;
    if (textureLod(sampler2D(texture0, sampler0), TEXCOORD, 0.0).a * COLOR < 0.5)
        discard;
    imageStore(depthBuffer, p, vec4(z, z * z, z, z));
}
