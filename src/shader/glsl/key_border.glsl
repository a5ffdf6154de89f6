// Border correction of the keys: a kept weight m shrinks by how much of its
// (2 range + 1)^2 neighbourhood is removed: max(1 + range (S m divie - 1), 0), S the sum of
// the weights around it (positions outside the picture count as removed), divie one over
// the neighbourhood's size.
//
// The weights come packed two by one (key_packing.glsl): one texel load brings two of them,
// the 2R + 1 columns around any pixel always lie in R + 1 texels of each of its 2R + 1 rows,
// and the loads are plain texel loads inside the frame of zeros, which a software device
// serves in its storage-read form for less than a gather costs.
#include "key_packing.glsl"
//
// The loops run over the draw's pixel constant (PixelConstantScope), whose low four bits
// are the range: a loop of fixed length is unrolled. The bits above are the shader's own.
layout(constant_id = 0) const int kPixelConstant = 1;
const int kBorderRange = kPixelConstant & 15;

// Which of a texel's two columns of weights lie in the neighbourhood: all of the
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
    const int first = position.x - kBorderRange;
    const int startsOdd = first & 1;
    const ivec2 base = ivec2(first >> 1, position.y - kBorderRange) + kPackedApron;
    // The texel column that holds the centre, and the centre's place in it.
    const int centre = (position.x >> 1) + kPackedApron.x - base.x;
    const bool oddCentre = (position.x & 1) == 1;
    float sum = 0.0, m = 0.0;
    for (int i = 0; i <= kBorderRange; ++i) {
        vec2 columns = vec2(0.0);
        for (int j = 0; j <= 2 * kBorderRange; ++j) {
            const vec2 w = unpackSteps(texelFetch(packed, base + ivec2(i, j), 0).r);
            columns += w;
            if (j == kBorderRange && i == centre)
                m = oddCentre ? w.y : w.x;
        }
        sum += dot(columns, packedSpan(i, startsOdd));
    }
    m *= kStep;
    return vec2(m, kBorderRange == 0 ? m : max(1.0 + float(kBorderRange) * (sum * kStep * m * divie - 1.0), 0.0));
}
