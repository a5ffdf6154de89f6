#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The lighting pass's geometry over the tiles a lit draw marked: six vertices (two
// triangles) per tile of the frame, row by row. A tile no draw marked collapses to one
// point outside the frame, so the rasteriser never runs the lighting shader there; a
// software rasteriser runs every branch of a shader for every pixel it covers, discarded or
// not, so leaving pixels out is the only saving. The view ray is the frame corners' rays
// interpolated to each vertex, as the strip over a rectangle gives it.
layout(binding = 10) uniform texture2D marks;
layout(std140, binding = 33) uniform TileConstant {
    vec4 rays[4]; // top-left, top-right, bottom-left, bottom-right
    vec2 frameSize;
    int tilesAcross;
    int tileSide;
};
layout(location = 2) out vec3 outNormal;

void main()
{
    const int tile = gl_VertexIndex / 6;
    const int vertex = gl_VertexIndex - tile * 6;
    const ivec2 cell = ivec2(tile % tilesAcross, tile / tilesAcross);
    if (texelFetch(marks, cell, 0).r == 0.0) {
        gl_Position = vec4(-2.0, -2.0, 0.0, 1.0);
        outNormal = vec3(0.0);
        return;
    }
    // Triangles (0, 1, 2) and (2, 1, 3) of the corners 0 top-left, 1 top-right, 2 bottom-left,
    // 3 bottom-right.
    const int corner = vertex < 3 ? vertex : (vertex == 3 ? 2 : (vertex == 4 ? 1 : 3));
    const vec2 pixel = min(vec2((cell + ivec2(corner & 1, corner >> 1)) * tileSide), frameSize);
    const float s = pixel.x / frameSize.x, t = pixel.y / frameSize.y;
    gl_Position = vec4(2.0 * s - 1.0, 1.0 - 2.0 * t, 0.0, 1.0);
    outNormal = ((1.0 - s) * (1.0 - t) * rays[0] + s * (1.0 - t) * rays[1] + (1.0 - s) * t * rays[2]
        + s * t * rays[3]).xyz;
}
