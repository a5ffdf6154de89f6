#version 450
#extension GL_GOOGLE_include_directive : require
// 3D vertex shader 8 (COL shadow map): position by the light's projection, the colour's
// alpha times alpha.
#include "draw3d_constant.glsl"

layout(std140, binding = 33) uniform LightConstant {
    layout(row_major) mat4 lightProjection;
};
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec4 COLOR;
layout(location = 1) out float outColor;

void main()
{
    gl_Position = lightProjection * vec4(POSITION, 1.0);
    outColor = COLOR.a * alpha;
}
