#version 450
#extension GL_GOOGLE_include_directive : require
// Chroma key applied without border correction.
#include "chroma_key.glsl"

void main()
{
    applyKey(false);
}
