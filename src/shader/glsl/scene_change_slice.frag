#version 450
#extension GL_GOOGLE_include_directive : require
// Scene change "slice": rows of the picture move sideways by offsetX, odd rows one way and
// even rows the other, then columns of the moved picture up or down by offsetY likewise.
// Where the read position leaves the picture nothing is drawn, and the frame shows.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    int offsetX;
    int offsetY;
    uint divide;
};
layout(location = 0) out vec4 target;

int strip(int position, int size)
{
    return int(floor(float(position) * float(divide) / float(size)));
}

int direction(int k)
{
    return (k & 1) != 0 ? 1 : -1;
}

void main()
{
    const ivec2 size = textureSize(texture0, 0);
    const ivec2 p = pixelPosition();
    const int x = p.x + direction(strip(p.y, size.y)) * offsetX;
    const int y = p.y + direction(strip(x, size.x)) * offsetY;
    if (x < 0 || y < 0 || x >= size.x || y >= size.y)
        discard;
    target = texelFetch(texture0, ivec2(x, y), 0);
}
