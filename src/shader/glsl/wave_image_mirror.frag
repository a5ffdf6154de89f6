#version 450
#extension GL_GOOGLE_include_directive : require
// Mirrored spectrum: one column per band, a bar reaching up and down from the middle line
// by half the band's level each (1 fills the height).
#include "wave_image.glsl"

void main()
{
    int column, row;
    float insideX, insideY;
    cellOf(gl_FragCoord.x, width, columns, column, insideX);
    cellOf(gl_FragCoord.y, height, rows, row, insideY);
    const float level = clamp(stripValue(column), 0.0, 1.0);
    const float centre = abs(0.5 - (float(row) + 0.5) / float(rows));
    putCell(centre <= level * 0.5, insideX, insideY);
}
