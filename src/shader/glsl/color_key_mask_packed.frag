#version 450
#extension GL_GOOGLE_include_directive : require
// The colour key's mask packed 2 x 2 into a half-size picture, for the pass that applies it.
#define PACKED
#include "fetch.glsl"
#include "color_key_weight.glsl"
#include "key_weights.glsl"
