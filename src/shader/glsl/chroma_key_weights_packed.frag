#version 450
#extension GL_GOOGLE_include_directive : require
// The chroma key's keep weights packed two by one into a half-width picture: what the key and the
// colour-range conversion read around every pixel.
#define PACKED
#include "fetch.glsl"
#include "chroma_key_constants.glsl"
#include "chroma_key_weight.glsl"
#include "key_weights.glsl"
