#version 450
#extension GL_GOOGLE_include_directive : require
// The glow's light with a margin round it, so that the rays read it without bound checks:
// the bright pass of the object (texture0) placed at (margin, margin), transparent around
// it, except that the column and the row just before the object repeat its first column
// and row. A ray reads its samples at positions truncated toward zero, so a position from
// -1 to 0 reads the first column or row; in the margin every position is positive, and
// truncated it lands on that repeated column or row.
#include "fetch.glsl"
#include "bright_pass.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    float threshold;
    float ratio;
    float limit;
    int margin;
};
layout(location = 0) out vec4 target;

void main()
{
    ivec2 at = pixelPosition() - margin;
    at += ivec2(equal(at, ivec2(-1)));
    target = brightOf(loadTexel(texture0, at), threshold, ratio, limit);
}
