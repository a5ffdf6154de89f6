#version 450
#extension GL_GOOGLE_include_directive : require
// The light bloom's blur pass across on a running sum, edges zero, leaving lines of zeros alone.
#define AXIS 0
#define MODE 1
#define SKIP_ZERO_LINES
#include "box_line.glsl"
