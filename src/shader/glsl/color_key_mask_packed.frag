#version 450
#extension GL_GOOGLE_include_directive : require
// The colour key's mask packed two by one into a half-width picture, for the pass that applies it.
#define PACKED
#include "fetch.glsl"
#include "color_key_weight.glsl"
#include "key_weights.glsl"
