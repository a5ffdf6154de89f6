// The shared part of the waveform display's shaders. The picture is cut into a grid of
// columns x rows cells; a cell is lit when the data strip (texture0, one value per texel)
// reaches it, and of a lit cell only the middle part given by the fills (half the cell
// extent each, 0.5 filling the cell) is drawn, in the colour.
#extension GL_EXT_samplerless_texture_functions : require

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    vec4 color;
    int width;
    int height;
    int columns;
    int rows;
    float columnFill;
    float rowFill;
    float gain;
};
layout(location = 0) out vec4 target;

// The cell of this pixel along one axis: its index, and where the pixel centre lies in it
// (0..1).
void cellOf(float at, int pixels, int cells, out int index, out float inside)
{
    const float cell = at * float(cells) / float(max(pixels, 1));
    index = min(int(floor(cell)), cells - 1);
    inside = cell - float(index);
}

bool inFill(float inside, float fill) { return abs(inside - 0.5) <= fill + 1e-4; }

// The strip's value for a column: the texel under the column's middle.
float stripValue(int column)
{
    const int count = textureSize(texture0, 0).x;
    const int at = clamp(int((float(column) + 0.5) * float(count) / float(max(columns, 1))), 0, count - 1);
    return texelFetch(texture0, ivec2(at, 0), 0).r * gain;
}

void putCell(bool lit, float insideX, float insideY)
{
    const bool shown = lit && inFill(insideX, columnFill) && inFill(insideY, rowFill);
    target = shown ? vec4(color.rgb * color.a, color.a) : vec4(0.0);
}
