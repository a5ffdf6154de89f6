// Lens blur: the mean of the input under a figure-shaped kernel (the mask at texture 1,
// its alpha the weights), applied upside down. DIRECT reads texel by texel from p = pixel
// centre + offset: kernel row j at row p.y - (j + 1), column i at p.x + i, both truncated,
// transparent outside or (CLAMPED) the nearest edge pixel. Otherwise the picture at
// texture 0 is a reduced one, sampled through the bound sampler in texture coordinates of
// the unreduced picture: u0 = pixel centre x ratio + offset, row j at u0.y - (j + 1) step.y,
// column i at u0.x + i step.x.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D texture1;
#if !DIRECT
layout(binding = 16) uniform sampler sampler0;
#endif
layout(std140, binding = 32) uniform constant0 {
    vec2 offset;
    vec2 stepVector;
    vec2 ratio;
    int sampleNum;
};
layout(location = 0) out vec4 target;

void main()
{
    const int n = clamp(sampleNum, 1, 256);
    vec4 sum = vec4(0.0);
    float weights = 0.0;
#if DIRECT
    const vec2 p = gl_FragCoord.xy + offset;
    const ivec2 last = textureSize(texture0, 0) - 1;
#else
    const vec2 u0 = gl_FragCoord.xy * ratio + offset;
#endif
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float w = texelFetch(texture1, ivec2(i, j), 0).a;
            if (w <= 0.0)
                continue;
#if DIRECT
            ivec2 at = ivec2(int(p.x + float(i)), int(p.y - float(j + 1)));
#if CLAMPED
            at = clamp(at, ivec2(0), last);
#endif
            sum += w * loadTexel(texture0, at);
#else
            const vec2 uv = vec2(u0.x + float(i) * stepVector.x, u0.y - float(j + 1) * stepVector.y);
            sum += w * textureLod(sampler2D(texture0, sampler0), uv, 0.0);
#endif
            weights += w;
        }
    target = weights > 0.0 ? sum / weights : vec4(0.0);
}
