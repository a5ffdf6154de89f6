#version 450
// 3D pixel shader 9 (COL shadow map): keeps the nearest depth from the light with its
// square, skipping polygons less than half opaque.
layout(binding = 48, rg32f) uniform image2D depthBuffer;
layout(location = 1) in float COLOR;

void main()
{
    const ivec2 p = ivec2(gl_FragCoord.xy);
    const float z = gl_FragCoord.z;
    if (z >= imageLoad(depthBuffer, p).r || COLOR < 0.5)
        discard;
    imageStore(depthBuffer, p, vec4(z, z * z, z, z));
}
