#version 450
#extension GL_GOOGLE_include_directive : require
// Blur box pass: grow mode, across.
#define AXIS 0
#define MODE 0
#include "box_pass.glsl"
