#version 450
#extension GL_GOOGLE_include_directive : require
// Sharpen: the blur across, both box passes in one walk, and the mask from it.
#define AXIS 0
#include "sharpen_line.glsl"
