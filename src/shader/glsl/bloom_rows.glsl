// The bloom's lit rows, a first and a last row in one texel, each as row / 64 and row % 64,
// which half floats hold exactly. A last row of -1 (stored as -1 and 63) means no light.
vec4 encodeRows(int first, int last)
{
    return vec4(first >> 6, first & 63, last >> 6, last & 63);
}

ivec2 decodeRows(vec4 rows)
{
    return ivec2(rows.xz) * 64 + ivec2(rows.yw);
}
