// Border correction of the keys: a kept weight m shrinks by how much of its
// (2 range + 1)^2 neighbourhood is removed: max(1 + range (S m divie - 1), 0), S the sum of
// the weights around it (positions outside the picture count as removed), divie one over
// the neighbourhood's size.
//
// The weights come packed two by two (key_packing.glsl): one texel load brings four of them,
// the 2R + 1 columns and rows around any pixel always lie in R + 1 texels each way, and the
// loads are plain texel loads inside the frame of zeros, which a software device serves in
// its storage-read form for less than a gather costs.
#include "key_packing.glsl"
//
// The loops run over the draw's pixel constant (PixelConstantScope), whose low four bits
// are the range: a loop of fixed length is unrolled. The bits above are the shader's own.
layout(constant_id = 0) const int kPixelConstant = 1;
const int kBorderRange = kPixelConstant & 15;

// Which of a texel's two columns (or rows) of weights lie in the neighbourhood: all of the
// middle texels, of the first only the odd one when the neighbourhood starts on an odd
// column, of the last only the even one when it ends on an even column (it then starts on an
// even one).
vec2 packedSpan(int index, int startsOdd)
{
    return vec2(index == 0 && startsOdd == 1 ? 0.0 : 1.0, index == kBorderRange && startsOdd == 0 ? 0.0 : 1.0);
}

// The centre's weight m (x) and the weight the key keeps (y): m corrected by its
// neighbourhood, or m itself without a border.
vec2 keyWeight(texture2D packed, ivec2 position, float divie)
{
    const ivec2 first = position - kBorderRange;
    const ivec2 startsOdd = first & 1;
    const ivec2 base = (first >> 1) + kPackedApron;
    // The texel that holds the centre, and the centre's place in it.
    const ivec2 centre = (position >> 1) + kPackedApron - base;
    const ivec2 odd = position & 1;
    const vec4 own = vec4(equal(ivec4(odd.x + 2 * odd.y), ivec4(0, 1, 2, 3)));
    float sum = 0.0, m = 0.0;
    for (int j = 0; j <= kBorderRange; ++j) {
        const vec2 rows = packedSpan(j, startsOdd.y);
        for (int i = 0; i <= kBorderRange; ++i) {
            const vec2 columns = packedSpan(i, startsOdd.x);
            const vec4 w = texelFetch(packed, base + ivec2(i, j), 0);
            sum += dot(w, vec4(columns * rows.x, columns * rows.y));
            if (centre == ivec2(i, j))
                m = dot(w, own);
        }
    }
    return vec2(m, kBorderRange == 0 ? m : max(1.0 + float(kBorderRange) * (sum * m * divie - 1.0), 0.0));
}
