// A mask placed over the target: the pixel centre plus offset, turned by the angle (sin,
// cos), scaled into the mask's texture coordinates about its middle; the coverage is the
// luminance of the (premultiplied) mask sample, so transparent mask areas give 0 and,
// through the border sampler, so does everything outside the mask.
float maskCoverage(texture2D mask, sampler maskSampler, vec2 offset, vec2 inverseMaskSize, float angleS,
    float angleC)
{
    const vec2 q = gl_FragCoord.xy + offset;
    const vec2 turned = vec2(q.x * angleC + q.y * angleS, -q.x * angleS + q.y * angleC);
    const vec4 m = texture(sampler2D(mask, maskSampler), turned * inverseMaskSize + 0.5);
    return dot(m.rgb, vec3(0.299, 0.587, 0.114));
}
