// One pass of the soft-shadow filter of a variance shadow map along AXIS (0 across, 1
// down): the binomial weights 1 4 6 4 1 over the texel and its four neighbours. Texels
// outside the map count as far (depth 1), as the lighting pass reads them. Both passes run
// once per frame and light, so the lighting pass reads each map with one bilinear sample
// instead of twenty-five; sampling the filtered map bilinearly gives the same moments as
// filtering bilinear samples, the filter and the interpolation being linear.
#extension GL_EXT_samplerless_texture_functions : require

layout(binding = 0) uniform texture2D shadowMap;
layout(location = 0) out vec4 target;

vec2 moments(ivec2 position, ivec2 size)
{
    if (any(lessThan(position, ivec2(0))) || any(greaterThanEqual(position, size)))
        return vec2(1.0);
    return texelFetch(shadowMap, position, 0).rg;
}

void main()
{
    const ivec2 position = ivec2(gl_FragCoord.xy);
    const ivec2 size = textureSize(shadowMap, 0);
    const ivec2 axis = AXIS == 0 ? ivec2(1, 0) : ivec2(0, 1);
    const vec2 sum = moments(position - 2 * axis, size) + 4.0 * moments(position - axis, size)
        + 6.0 * moments(position, size) + 4.0 * moments(position + axis, size)
        + moments(position + 2 * axis, size);
    target = vec4(sum / 16.0, 0.0, 0.0);
}
