#version 450
#extension GL_GOOGLE_include_directive : require
// Colour-range conversion without border correction.
#include "color_change.glsl"

void main()
{
    changeColor(false);
}
