#version 450
#extension GL_GOOGLE_include_directive : require
// 3D pixel shader 0 (UV set 0): textured polygons composed over the target by blend mode
// and opacity.
#include "fetch.glsl"
#include "blend_mode.glsl"
#include "minify.glsl"
#include "draw3d_constant.glsl"

layout(binding = 16) uniform sampler sampler0;
layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D frameBuffer;
layout(location = 0) in vec2 TEXCOORD;
layout(location = 1) in float COLOR;
layout(location = 0) out vec4 target;

void main()
{
    const vec4 source = sampleMinified(texture0, sampler0, TEXCOORD);
    if (kPlainBlend || blend == 0) {
        target = COLOR * source;
        return;
    }
    if (source.a < 0.001)
        discard;
    target = composeBlendMode(blend, source, loadTexel(frameBuffer, pixelPosition()), COLOR);
}
