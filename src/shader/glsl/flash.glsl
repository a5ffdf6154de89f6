// The constants of the flash's passes and what they do to the rays of a pixel: the rays are
// the radial blur of the object; they take the tint (keeping their alpha) and the strength,
// and the object is added in front of them (mode 0), laid over them (1) or left out (2).
// The pixel centre + offset is the pixel's input position.
layout(std140, binding = 32) uniform constant0 {
    vec2 center;       // in input pixels
    vec2 offset;       // target pixel centre + offset = input position
    int sampleNum;
    float sampleStep;
    float keep;        // 1 keeps the light's colour, 0 leaves only the tint
    float exactRadius; // pixels nearer the centre are summed sample by sample
    float lowEnd;      // a pixel's stretch, as fractions of its distance
    float highEnd;
    ivec2 inputOffset; // target pixel + inputOffset = the object's texel
    vec3 tint;
    float level;
};

#include "atan_ratio.glsl"

const float kTurn = 6.28318530718;

vec4 tinted(vec4 light)
{
    return vec4(light.rgb * keep + tint * light.a, light.a) * level;
}

vec4 composed(vec4 light, vec4 object, int mode)
{
    if (mode == 0)
        return vec4(object.rgb + light.rgb, object.a * (1.0 - light.a) + light.a);
    if (mode == 1)
        return object + light * (1.0 - object.a);
    return light;
}

// The sums along rays (see flash_rays.comp), read as a storage image: a software device
// reads one without a texture load's level arithmetic or a format conversion. Texel j of a
// row holds the sum of the ray from distance j outward, and the sum shrinks linearly within
// a pixel of distance; past the ray's end it is 0.
layout(binding = 49, rgba32f) uniform readonly image2D sums;

vec4 sumFrom(int row, float x, int last)
{
    const float c = clamp(x, 0.0, float(last));
    const int j = min(int(c), last);
    return mix(imageLoad(sums, ivec2(j, row)), imageLoad(sums, ivec2(min(j + 1, last), row)), c - float(j));
}

// A pixel's place among the rays: its distance from the centre, the row of the ray before
// it and how far it lies towards the next (the last row repeats the first, so the ray after
// the last is read without a wrap).
struct RayPlace {
    float distance;
    int row;
    float between;
};

RayPlace rayPlace(vec2 d)
{
    const int rows = imageSize(sums).y;
    const float row = turnAngle(d) * (float(rows - 1) / kTurn);
    const int r = clamp(int(row), 0, max(rows - 2, 0));
    return RayPlace(length(d), r, clamp(row - float(r), 0.0, 1.0));
}

// The mean of a pixel's stretch from its near end alone, between the two nearest rays, where
// the ray holds nothing past the stretch.
vec4 nearMean(RayPlace place)
{
    const int last = imageSize(sums).x - 1;
    const float from = place.distance * lowEnd, to = place.distance * highEnd;
    const vec4 upper = sumFrom(place.row, from, last), lower = sumFrom(place.row + 1, from, last);
    return mix(upper, lower, place.between) / (to - from);
}

// The mean of a pixel's stretch from its two ends, between the two nearest rays.
vec4 stretchMean(RayPlace place)
{
    const ivec2 size = imageSize(sums);
    const int last = size.x - 1, next = min(place.row + 1, size.y - 1);
    const float from = place.distance * lowEnd, to = place.distance * highEnd;
    const vec4 upper = sumFrom(place.row, from, last) - sumFrom(place.row, to, last);
    const vec4 lower = sumFrom(next, from, last) - sumFrom(next, to, last);
    return mix(upper, lower, place.between) / (to - from);
}
