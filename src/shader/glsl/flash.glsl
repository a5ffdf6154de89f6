// The constants of the flash's pass and what it does to the rays of a pixel: the rays are
// the radial blur of the object; they take the tint (keeping their alpha) and the strength,
// and the object is added in front of them (mode 0), laid over them (1) or left out (2).
// The pixel centre + offset is the pixel's input position.
layout(std140, binding = 32) uniform constant0 {
    vec2 center;       // in input pixels
    vec2 offset;       // target pixel centre + offset = input position
    int sampleNum;
    float sampleStep;
    float keep;        // 1 keeps the light's colour, 0 leaves only the tint
    float level;
    ivec2 inputOffset; // target pixel + inputOffset = the object's texel
    vec3 tint;
};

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
