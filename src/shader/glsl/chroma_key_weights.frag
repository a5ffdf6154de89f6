#version 450
#extension GL_GOOGLE_include_directive : require
// The chroma key's keep weights alone, one per pixel into a one-channel weight buffer, for
// the neighbourhood sums of wide borders.
#include "fetch.glsl"
#include "chroma_key_constants.glsl"
#include "chroma_key_weight.glsl"
#include "key_weights.glsl"
