#version 450
#extension GL_EXT_samplerless_texture_functions : require
// 極座標変換: the picture wrapped around the centre of a square target, its top row at the
// inner radius and its bottom row on the outer circle, its columns running once round
// (bent into a spiral by the twist). Wide footprints average up to 16 samples along the
// circle at two heights.
layout(binding = 0) uniform texture2D texture0;
layout(binding = 16) uniform sampler sampler0;
layout(std140, binding = 32) uniform constant0 {
    float rsize;
    float offset;
    float pix;
    float pia;
    float pio;
    float kx;
    float ky;
};
layout(location = 0) out vec4 target;
void main()
{
    const vec2 size = vec2(textureSize(texture0, 0));
    const vec2 d = gl_FragCoord.xy - vec2(rsize);
    const float dist = length(d);
    const float theta = atan(d.y, d.x);
    float u = (pix + (rsize - dist) * pia - theta) * kx;
    u = u - size.x * trunc(u / size.x);
    if (u < 0.0)
        u += size.x;
    const float v = dist * ky - offset;
    const float fp = kx / max(dist, 1.0) * 1.4142135 + pio;
    if (abs(fp) < 1.05) {
        target = textureLod(sampler2D(texture0, sampler0), vec2(u, v) / size, 0.0);
        return;
    }
    const int n = int(min(abs(fp) * 0.5 + 1.5, 16.0));
    const float step = fp / float(n);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < n; ++i) {
        const float x = (u - fp * 0.5 + step * (float(i) + 0.5)) / size.x;
        sum += textureLod(sampler2D(texture0, sampler0), vec2(x, (v - 0.25) / size.y), 0.0);
        sum += textureLod(sampler2D(texture0, sampler0), vec2(x, (v + 0.25) / size.y), 0.0);
    }
    target = sum / float(2 * n);
}
