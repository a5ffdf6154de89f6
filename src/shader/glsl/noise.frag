#version 450
#extension GL_GOOGLE_include_directive : require
// Noise: the picture (texture1) scaled by the factor f of a procedural pattern, all four
// channels, or with its brightness kept the colour alone. P = (x cycle.x + offset.x,
// y cycle.y + offset.y, accelerate) for pixel (x, y).
// texture0 is the 256 x 256 smoothed lattice (integer loads, cosine-weighted trilinear
// octaves) or, for type 3, the shuffled ramp, interpolated here by hand with wrapping so
// that every device gives the same values. Each texel holds the values of its own cell's
// four corners, (x, y), (x + 1, y), (x, y + 1) and (x + 1, y + 1), wrapped: one load
// brings a whole cell, four times fewer loads than one value at a time.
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
    int type;
    vec2 offset;
    vec2 cycle;
    float accelerate;
    float level;
    float limit;
    float limitRatio;
};
layout(location = 0) out vec4 target;

const float kPi = 3.14159265358979;

// The four corners of cell c.xy in layer c.z.
vec4 cell(ivec3 c)
{
    return texelFetch(texture0, (c.xy + 79 * c.z) & 255, 0);
}

// (1 - cos(pi f)) / 2 for f in 0 ... 1, as 1/2 + sin(pi u) / 2 with u = f - 1/2: the odd
// series of sin(pi u) to u^11 is within 1e-8 of it over |u| <= 1/2, at a fraction of the
// general cosine's cost.
vec3 cosineWeight(vec3 f)
{
    const vec3 u = f - 0.5, v = u * u;
    const vec3 s = u * (3.14159265 + v * (-5.16771278 + v * (2.55016404 + v * (-0.59926453
        + v * (0.08214589 + v * -0.00737043)))));
    return 0.5 + 0.5 * s;
}

float octave(vec3 p)
{
    const vec3 cellStart = floor(p);
    const vec3 w = cosineWeight(p - cellStart);
    const ivec3 c = ivec3(cellStart);
    float layer[2];
    for (int k = 0; k < 2; ++k) {
        const vec4 q = cell(c + ivec3(0, 0, k));
        const float a = mix(q.x, q.y, w.x);
        const float b = mix(q.z, q.w, w.x);
        layer[k] = mix(a, b, w.y);
    }
    return mix(layer[0], layer[1], w.z);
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
    const vec2 pixel = vec2(pixelPosition());
    vec3 p = vec3(pixel * cycle + offset, accelerate);
    const vec3 first = p;
    float v;
    if (kType == 3) {
        const float z = accelerate * 10.0;
        const float cz = floor(z);
        // Sampled at (P + 79 cz + 0.5) / 256 through a linear sampler: texel position P + 79 cz.
        const float s0 = ramp(p.xy + 79.0 * cz);
        const float s1 = ramp(p.xy + 79.0 * (cz + 1.0));
        v = clamp(s0 + (s1 - s0) * (z - cz) - limit, 0.0, 1.0);
    } else {
        const bool signedSum = kType == 0 || kType == 5;
        float sum = 0.0;
        for (int k = 0; k < 6; ++k) {
            const float o = octave(p);
            sum = sum * 0.5 + (signedSum ? o : abs(o));
            p = p * 0.5 + stepVector;
        }
        float n;
        if (kType == 1)
            n = 1.0 - 2.0 * sum;
        else if (kType == 2)
            n = 2.0 * sum;
        else if (kType == 4)
            n = sin(4.0 * kPi * (0.5 - sum + first.x / 256.0)) * 0.5 + 0.5;
        else if (kType == 5)
            n = sin(2.0 * kPi * sin(8.0 * kPi * sum)) * 0.5 + 0.5;
        else
            n = sum + 0.5;
        v = clamp((n - limit) * limitRatio, 0.0, 1.0);
    }
    const float f = level > 1.0 ? (2.0 - level) * v : 1.0 - level * (1.0 - v);
    const vec4 picture = texelFetch(texture1, ivec2(pixel), 0);
    target = kBrightness ? vec4(picture.rgb * f, picture.a) : picture * f;
}
