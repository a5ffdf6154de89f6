#version 450
// 3D pixel shader 4 (transparency pass on the screen quad): brings the transparent layer
// in where it lies in front of the opaque depth.
layout(binding = 49, r32f) uniform readonly image2D depthBuffer;
layout(binding = 50, rgba16f) uniform readonly image2D transparentBuffer;
layout(binding = 51, r32f) uniform readonly image2D transparentDepthBuffer;
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 p = ivec2(gl_FragCoord.xy);
    if (imageLoad(depthBuffer, p).r >= imageLoad(transparentDepthBuffer, p).r)
        discard;
    target = imageLoad(transparentBuffer, p);
}
