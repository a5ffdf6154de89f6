#version 450
#extension GL_GOOGLE_include_directive : require
// The light bloom's blur pass across on a running sum.
#define AXIS 0
#include "camera_bloom_line.glsl"
