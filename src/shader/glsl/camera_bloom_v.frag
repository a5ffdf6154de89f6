#version 450
#extension GL_GOOGLE_include_directive : require
// The light bloom's vertical blur.
#define AXIS 1
#include "camera_bloom.glsl"
