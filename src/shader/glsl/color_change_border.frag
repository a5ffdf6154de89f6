#version 450
#extension GL_GOOGLE_include_directive : require
// Colour-range conversion with border correction.
#include "color_change.glsl"

void main()
{
    changeColor(true);
}
