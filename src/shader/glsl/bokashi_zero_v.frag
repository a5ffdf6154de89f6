#version 450
#extension GL_GOOGLE_include_directive : require
// Blur box pass: zero mode, down.
#define AXIS 1
#define MODE 1
#include "box_pass.glsl"
