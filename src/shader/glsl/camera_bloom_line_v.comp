#version 450
#extension GL_GOOGLE_include_directive : require
// The light bloom's blur pass down on a running sum.
#define AXIS 1
#include "camera_bloom_line.glsl"
