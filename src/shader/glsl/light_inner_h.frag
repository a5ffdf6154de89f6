#version 450
#extension GL_GOOGLE_include_directive : require
// Light filter box pass: inner h.
#define AXIS 0
#define GROW 0
#define SOURCE 0
#include "light_box.glsl"
