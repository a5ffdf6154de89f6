#version 450
#extension GL_GOOGLE_include_directive : require
// Blur box pass: grow mode, down.
#define AXIS 1
#define MODE 0
#include "box_pass.glsl"
