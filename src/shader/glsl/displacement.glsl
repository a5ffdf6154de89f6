#extension GL_EXT_samplerless_texture_functions : require
#include "fetch.glsl"
// ディスプレイスメントマップ: the map placed over the picture (turned, sized), read at four
// corners of the pixel's square along the map's own axes; box sampling of the picture over
// the footprint the map gives the pixel.
layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D mask;
layout(binding = 16) uniform sampler sampler0;
layout(std140, binding = 32) uniform constant0 {
    vec2 offset;
    vec2 len;
    vec2 inverseMaskSize;
    float angleS;
    float angleC;
    int type;
};
layout(location = 0) out vec4 target;

// The draw's pixel constant (PixelConstantScope) is 1 when the map lies texel on pixel:
// unturned, at its own size, its texel centres on the pixels' corners. Its samples are then
// its texels, loaded for less than the software rasterizer's filtered reads.
layout(constant_id = 0) const int kPixelConstant = 0;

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
    const vec2 uv = (turned - 0.5) * inverseMaskSize + 0.5;
    samples[0] = textureLod(sampler2D(mask, sampler0), uv, 0.0);
    samples[1] = textureLod(sampler2D(mask, sampler0), uv + vec2(inverseMaskSize.x, 0.0), 0.0);
    samples[2] = textureLod(sampler2D(mask, sampler0), uv + vec2(0.0, inverseMaskSize.y), 0.0);
    samples[3] = textureLod(sampler2D(mask, sampler0), uv + inverseMaskSize, 0.0);
}

// The plain average of the picture over the box of extent e centred on c (pixels): one
// bilinear sample for a footprint below 1.05 pixels, else an even grid of at most 16 x 16.
vec4 boxSample(vec2 c, vec2 e)
{
    const vec2 size = vec2(textureSize(texture0, 0));
    if (abs(e.x) < 1.05 && abs(e.y) < 1.05)
        return textureLod(sampler2D(texture0, sampler0), c / size, 0.0);
    const ivec2 n = ivec2(min(abs(e) * 0.5 + 1.5, vec2(16.0)));
    const vec2 step = e / vec2(n);
    const vec2 origin = c - e * 0.5;
    vec4 sum = vec4(0.0);
    for (int j = 0; j < n.y; ++j)
        for (int i = 0; i < n.x; ++i)
            sum += textureLod(sampler2D(texture0, sampler0), (origin + step * (vec2(i, j) + 0.5)) / size, 0.0);
    return sum / float(n.x * n.y);
}
