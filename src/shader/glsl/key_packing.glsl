// The layout of a key's packed weights: the weights of each two pixels side by side in one
// texel of a half-width picture of one 32-bit float channel, framed by weight 0:
// kPackedApron.x texels left and right, kPackedApron.y rows above and below
// (KeyBorder::kPackedApronX, kPackedApronY), so that the passes that read a neighbourhood of
// up to 3 pixels around any pixel load inside it without a bound check. One channel, as a
// software device loads a texel's channels one by one: four weights in four channels cost it
// more than two weights in one.
//
// A texel is the whole number a + 4096 b, a the even column's weight and b the odd one's in
// 4095ths: whole numbers below 2^24, which a float holds exactly and no device rounds or
// flushes. A weight is off by at most half a step, 1/8190.
const ivec2 kPackedApron = ivec2(2, 4);

// A weight in steps, to the nearest, except about 0.001, the least own weight a key keeps: a
// weight below it never reads back as 0.001 or more, nor one at or above it as less.
float weightSteps(float w)
{
    const float steps = roundEven(clamp(w, 0.0, 1.0) * 4095.0);
    return w < 0.001 ? min(steps, 4.0) : max(steps, 5.0);
}

float packWeights(float even, float odd)
{
    return weightSteps(even) + 4096.0 * weightSteps(odd);
}

// The two weights of a texel, in steps (x the even column, y the odd one).
vec2 unpackSteps(float texel)
{
    const float odd = floor(texel * (1.0 / 4096.0));
    return vec2(texel - 4096.0 * odd, odd);
}

const float kStep = 1.0 / 4095.0;
