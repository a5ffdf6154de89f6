#version 450
#extension GL_GOOGLE_include_directive : require
// Light filter box pass: outer v.
#define AXIS 1
#define GROW 1
#define SOURCE 1
#include "light_box.glsl"
