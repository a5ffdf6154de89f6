#extension GL_EXT_samplerless_texture_functions : require
#include "fetch.glsl"
// ディスプレイスメントマップ: the map placed over the picture (turned, sized), read at four
// corners of the pixel's square along the map's own axes; box sampling of the picture over
// the footprint the map gives the pixel.
//
// Both textures are only ever loaded texel by texel and filtered here, with transparent black
// around them: a module without a sampler takes the software device's storage-read form,
// and the pass runs in about three quarters of the time it took through the sampler.
layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D mask;
layout(std140, binding = 32) uniform constant0 {
    vec2 offset;
    vec2 len;
    vec2 inverseMaskSize;
    float angleS;
    float angleC;
    int type;
    // The target's pixel (0, 0) stands for this pixel of the picture: a pass may draw only
    // the part of the picture that the map reaches.
    ivec2 origin;
};
layout(location = 0) out vec4 target;

// The draw's pixel constant (PixelConstantScope) is 1 when the map lies texel on pixel:
// unturned, at its own size, its texel centres on the pixels' corners. Its samples are then
// its texels, without the blend.
layout(constant_id = 0) const int kPixelConstant = 0;

// The pixel's centre in the picture.
vec2 picturePosition()
{
    return gl_FragCoord.xy + vec2(origin);
}

// The texture's bilinear blend at a position in texels (texel centres at .5).
vec4 bilinear(texture2D source, vec2 position)
{
    const vec2 t = position - 0.5;
    const vec2 corner = floor(t);
    const vec2 f = t - corner;
    const ivec2 i = ivec2(corner);
    const vec4 top = mix(loadTexel(source, i), loadTexel(source, i + ivec2(1, 0)), f.x);
    const vec4 bottom = mix(loadTexel(source, i + ivec2(0, 1)), loadTexel(source, i + ivec2(1, 1)), f.x);
    return mix(top, bottom, f.y);
}

// The map samples at the four corners (top-left, right, below, below-right), premultiplied.
void mapSamples(vec2 q, out vec4 samples[4])
{
    if (kPixelConstant == 1) {
        const ivec2 t = ivec2(floor(q + 0.5 * vec2(textureSize(mask, 0))));
        samples[0] = loadTexel(mask, t);
        samples[1] = loadTexel(mask, t + ivec2(1, 0));
        samples[2] = loadTexel(mask, t + ivec2(0, 1));
        samples[3] = loadTexel(mask, t + ivec2(1, 1));
        return;
    }
    const vec2 p = q + 0.5;
    const vec2 turned = vec2(p.x * angleC + p.y * angleS, -p.x * angleS + p.y * angleC);
    const vec2 size = vec2(textureSize(mask, 0));
    const vec2 uv = (turned - 0.5) * inverseMaskSize + 0.5;
    samples[0] = bilinear(mask, uv * size);
    samples[1] = bilinear(mask, (uv + vec2(inverseMaskSize.x, 0.0)) * size);
    samples[2] = bilinear(mask, (uv + vec2(0.0, inverseMaskSize.y)) * size);
    samples[3] = bilinear(mask, (uv + inverseMaskSize) * size);
}

// The plain average of the picture over the box of extent e centred on c (pixels): one
// bilinear sample for a footprint below 1.05 pixels, else an even grid of at most 16 x 16.
vec4 boxSample(vec2 c, vec2 e)
{
    if (abs(e.x) < 1.05 && abs(e.y) < 1.05)
        return bilinear(texture0, c);
    const ivec2 n = ivec2(min(abs(e) * 0.5 + 1.5, vec2(16.0)));
    const vec2 step = e / vec2(n);
    const vec2 first = c - e * 0.5;
    vec4 sum = vec4(0.0);
    for (int j = 0; j < n.y; ++j)
        for (int i = 0; i < n.x; ++i)
            sum += bilinear(texture0, first + step * (vec2(i, j) + 0.5));
    return sum / float(n.x * n.y);
}
