#version 450
#extension GL_GOOGLE_include_directive : require
// Spectrum: one column per band, a bar rising from the bottom to the band's level (1 fills
// the height).
#include "wave_image.glsl"

void main()
{
    int column, row;
    float insideX, insideY;
    cellOf(gl_FragCoord.x, width, columns, column, insideX);
    cellOf(gl_FragCoord.y, height, rows, row, insideY);
    const float level = clamp(stripValue(column), 0.0, 1.0);
    // The cell's centre measured from the bottom.
    const float centre = 1.0 - (float(row) + 0.5) / float(rows);
    putCell(centre <= level, insideX, insideY);
}
