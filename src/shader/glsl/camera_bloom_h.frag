#version 450
#extension GL_GOOGLE_include_directive : require
// The light bloom's horizontal blur.
#define AXIS 0
#include "camera_bloom.glsl"
