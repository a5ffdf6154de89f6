#version 450
#extension GL_GOOGLE_include_directive : require
// Blur box pass: clamp mode, across.
#define AXIS 0
#define MODE 2
#include "box_pass.glsl"
