#version 450
#extension GL_GOOGLE_include_directive : require
// Which 8 x 8 tiles of a line gather's target may gather any light: one output pixel per
// tile, 1 where the lines of the tile's pixels (the constants of the gather) may pass a
// lit tile of the input's map (texture0).
#include "fetch.glsl"
#define LIT_TILES_BINDING 0
#include "lit_tiles.glsl"

layout(std140, binding = 32) uniform constant0 {
    vec2 offset;
    vec2 stepVector;
    float stepRatio;
    int sampleNum;
    int tileStride; // samples at most a tile's side apart
};
layout(location = 0) out vec4 target;

void main()
{
    // The middle of the tile's pixel centres, in input pixels.
    const vec2 middle = vec2(pixelPosition() * 8 + 4) + offset;
    const int n = clamp(sampleNum, 1, 32768);
    target = vec4(lineNearLight(middle, stepVector, stepRatio, n, max(tileStride / 2, 1)) ? 1.0 : 0.0);
}
