// Edge extraction: the 3 x 3 neighbourhood (clamped to the picture) gives the horizontal
// and vertical differences of a quantity with unit weights; the edge strength E over the
// threshold, times the ratio and kept to 0..1, scales the colour and the centre's alpha.
// (fetch.glsl comes first, from the including file)

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    vec4 color;
    float limit;
    float ratio;
};
layout(location = 0) out vec4 target;

vec4 clampedTexel(ivec2 position)
{
    return texelFetch(texture0, clamp(position, ivec2(0), textureSize(texture0, 0) - 1), 0);
}

// The gradients of q(texel) (up to three components), x in the first, y in the second.
void gradients(out vec3 gx, out vec3 gy, out float centreAlpha)
{
    const ivec2 p = pixelPosition();
    gx = vec3(0.0);
    gy = vec3(0.0);
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) {
            const vec4 t = clampedTexel(p + ivec2(x, y));
            const vec3 q = quantity(t);
            gx += float(x) * q;
            gy += float(y) * q;
            if (x == 0 && y == 0)
                centreAlpha = t.a;
        }
}

void writeEdge(float e, float centreAlpha)
{
    target = color * clamp((e - limit) * ratio, 0.0, 1.0) * centreAlpha;
}
