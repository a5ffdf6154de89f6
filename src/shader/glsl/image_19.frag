#version 450
// Image shader 19: resize. The pixel's source position is its position times
// inverseRatio. Enlarging (and near 1:1) takes one filtered sample; shrinking averages the
// pixel's footprint over a grid of up to 16 x 16 cells, one sample per cell.
// A caller that knows the grid passes it as the pixel constant (columns + 256 rows): a
// grid of fixed size is unrolled, which the software rasterizer runs several times faster
// than a loop bounded per pixel. 0 works the grid out here.
#extension GL_EXT_samplerless_texture_functions : require
layout(binding = 0) uniform texture2D texture0;
layout(binding = 16) uniform sampler sampler0;
layout(std140, binding = 32) uniform constant0 {
    vec2 inverseRatio;
};
layout(constant_id = 0) const uint kCells = 0u;
layout(location = 0) out vec4 target;

vec4 average(vec2 origin, vec2 cell, ivec2 cells)
{
    vec4 sum = vec4(0.0);
    for (int y = 0; y < cells.y; ++y)
        for (int x = 0; x < cells.x; ++x)
            sum += textureLod(sampler2D(texture0, sampler0), origin + cell * (vec2(x, y) + 0.5), 0.0);
    return sum / float(cells.x * cells.y);
}

void main()
{
    const vec2 size = vec2(textureSize(texture0, 0));
    const vec2 uv = gl_FragCoord.xy * inverseRatio / size;
    const vec2 ratio = abs(inverseRatio);
    if (all(lessThan(ratio, vec2(1.05)))) {
        target = textureLod(sampler2D(texture0, sampler0), uv, 0.0);
        return;
    }
    const ivec2 cells = kCells != 0u ? ivec2(kCells & 255u, kCells >> 8u) : min(ivec2(ratio * 0.5 + 1.5), ivec2(16));
    const vec2 footprint = inverseRatio / size;
    const vec2 cell = footprint / vec2(cells);
    target = average(uv - footprint * 0.5, cell, cells);
}
