#version 450
#extension GL_GOOGLE_include_directive : require
// Sharpen: the blur down, both box passes in one walk.
#define AXIS 1
#include "sharpen_line.glsl"
