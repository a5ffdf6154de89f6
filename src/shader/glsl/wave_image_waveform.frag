#version 450
#extension GL_GOOGLE_include_directive : require
// Waveform: each column a bar from the middle line to the sample's level (a level of 0.5
// reaches the edge). A cell is lit when it overlaps the bar, so the cells on the middle
// line always are and silence shows as a line.
#include "wave_image.glsl"

void main()
{
    int column, row;
    float insideX, insideY;
    cellOf(gl_FragCoord.x, width, columns, column, insideX);
    cellOf(gl_FragCoord.y, height, rows, row, insideY);
    const float level = clamp(stripValue(column), -0.5, 0.5);
    // The cell's span measured from the middle, upward positive.
    const float centre = 0.5 - (float(row) + 0.5) / float(rows);
    const float halfCell = 0.5 / float(rows);
    const bool lit = centre + halfCell >= min(level, 0.0) && centre - halfCell <= max(level, 0.0);
    putCell(lit, insideX, insideY);
}
