// What both colour-shift passes share: the shifted channels r, g, b (each with the alpha
// read beside it) joined, mode 0 multiplying the colours by the mean alpha once more, and
// mixed by alpha with o, the unshifted texel.
vec4 shiftedMix(vec2 r, vec2 g, vec2 b, vec4 o, float alpha, int mode)
{
    const float a = (r.y + g.y + b.y) / 3.0;
    const vec3 rgb = vec3(r.x, g.x, b.x);
    const vec4 shifted = mode == 0 ? vec4(rgb * a, a) : vec4(rgb, a);
    return o + (shifted - o) * alpha;
}
