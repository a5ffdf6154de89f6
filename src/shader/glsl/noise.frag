#version 450
#extension GL_GOOGLE_include_directive : require
// Noise: the picture (texture1) scaled by the factor f of a procedural pattern, all four
// channels, or with its brightness kept the colour alone. P = (x cycle.x + offset.x,
// y cycle.y + offset.y, accelerate) for pixel (x, y).
// texture0 is, for the lattice types, the smoothed lattice already interpolated between
// its two layers for each octave (every pixel's P has the same depth, so each octave's
// layers and weight are the same for all of them): 256 x 256 texels an octave, octave k
// from row 256 k, each texel its cell with corners q0 = (x, y), q1 = (x + 1, y),
// q2 = (x, y + 1), q3 = (x + 1, y + 1), wrapped, in bilinear form about the cell's centre
// (a, b, c, d) = ((q0 + q1 + q2 + q3) / 4, (q1 - q0 + q3 - q2) / 2, (q2 - q0 + q3 - q1) / 2,
// q3 - q2 - q1 + q0): one load brings an octave's cell, and its value at the cosine
// weights less one half (sx, sy) is a + sx b + sy (c + sx d). For type 3 it is the shuffled
// ramp with the four corners themselves, interpolated here by hand with wrapping so that
// every device gives the same values.
//
// The type, and 8 for the brightness, is the draw's pixel constant (PixelConstantScope): the
// branches on them, and the other types' code, compile away.
#include "fetch.glsl"

layout(constant_id = 0) const int kVariant = 0;
const int kType = kVariant & 7;
const bool kBrightness = (kVariant & 8) != 0;

layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D texture1;
layout(std140, binding = 32) uniform constant0 {
    vec3 stepVector;
    float accelerate;
    vec2 offset;
    vec2 cycle;
    // Worked out once a draw: the factor as the clamp of the type's last value x times gain
    // plus bias between low and high, the threshold, its ratio, the type's scale and the
    // strength folded in.
    float gain;
    float bias;
    float low;
    float high;
};
layout(location = 0) out vec4 target;

const float kPi = 3.14159265358979;

// The cosine weight less one half, (1 - cos(pi f)) / 2 - 1/2 for f in 0 ... 1, as
// sin(pi u) / 2 with u = f - 1/2 in -1/2 ... 1/2 and the sine as an odd polynomial of the
// seventh degree fitted over that range (the weight off by less than 3e-7): four
// multiply-adds where the device's cosine reduces its argument first.
vec2 cosineWeight(vec2 u)
{
    const vec2 u2 = u * u;
    return u * (1.57079101 + u2 * (-2.5835714 + u2 * (1.27094953 + u2 * -0.27731812)));
}

// Octave k's value at h = P - 1/2 (its layers already mixed by depth). The cell is the
// nearest whole h: for P = n + f it is n, and h less it is f - 1/2, the weight's argument.
// Where f is 0 it may be n - 1 with f taken as 1, the same value.
float octave(vec2 h, int k)
{
    const vec2 cell = roundEven(h);
    const vec2 s = cosineWeight(h - cell);
    const vec4 q = texelFetch(texture0, (ivec2(cell) & 255) + ivec2(0, 256 * k), 0);
    return q.x + s.x * q.y + s.y * (q.z + s.x * q.w);
}

// The ramp at a texel position, bilinear between its four neighbours, repeating.
float ramp(vec2 t)
{
    const vec2 start = floor(t);
    const vec2 f = t - start;
    const vec4 q = texelFetch(texture0, ivec2(start) & 255, 0);
    return mix(mix(q.x, q.y, f.x), mix(q.z, q.w, f.x), f.y);
}

void main()
{
    const ivec2 position = pixelPosition();
    const vec2 pixel = vec2(position);
    float x;
    if (kType == 3) {
        const vec2 p = pixel * cycle + offset;
        const float z = accelerate * 10.0;
        const float cz = floor(z);
        // Sampled at (P + 79 cz + 0.5) / 256 through a linear sampler: texel position P + 79 cz.
        const float s0 = ramp(p + 79.0 * cz);
        const float s1 = ramp(p + 79.0 * (cz + 1.0));
        x = s0 + (s1 - s0) * (z - cz);
    } else {
        const bool signedSum = kType == 0 || kType == 5;
        // P - 1/2 follows P: halved, plus the step less a quarter.
        const vec2 first = pixel * cycle + offset;
        vec2 h = first - 0.5;
        const vec2 cellStep = stepVector.xy - 0.25;
        float sum = 0.0;
        for (int k = 0; k < 6; ++k) {
            const float o = octave(h, k);
            sum = sum * 0.5 + (signedSum ? o : abs(o));
            h = h * 0.5 + cellStep;
        }
        if (kType == 4)
            x = sin(4.0 * kPi * (0.5 - sum + first.x / 256.0));
        else if (kType == 5)
            x = sin(2.0 * kPi * sin(8.0 * kPi * sum));
        else
            x = sum;
    }
    const float f = clamp(x * gain + bias, low, high);
    const vec4 picture = texelFetch(texture1, position, 0);
    target = kBrightness ? vec4(picture.rgb * f, picture.a) : picture * f;
}
