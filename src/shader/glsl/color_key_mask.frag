#version 450
#extension GL_GOOGLE_include_directive : require
// The colour key's mask, one value per pixel into a one-channel weight buffer, for the
// neighbourhood sums of wide borders.
#include "fetch.glsl"
#include "color_key_weight.glsl"
#include "key_weights.glsl"
