#version 450
#extension GL_GOOGLE_include_directive : require
// 3D pixel shader 2 (UV set 2): textured polygons with depth and a transparent layer, also writing the normal buffers.
#define WITH_NORMALS
#include "draw3d_layer.glsl"
#include "minify.glsl"

layout(binding = 16) uniform sampler sampler0;
layout(binding = 0) uniform texture2D texture0;
layout(location = 0) in vec2 TEXCOORD;
layout(location = 1) in float COLOR;
layout(location = 2) in vec4 NORMAL;

void main()
{
    drawLayered(sampleMinified(texture0, sampler0, TEXCOORD), COLOR, NORMAL);
}
