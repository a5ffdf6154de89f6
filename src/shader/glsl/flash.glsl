// The constants of the flash's passes and what they do to the rays of a pixel: the rays are
// the radial blur of the object; they take the tint (keeping their alpha) and the strength,
// and the object is added in front of them (mode 0), laid over them (1) or left out (2).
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
#ifdef FLASH_BOX
    ivec4 box;         // the rectangle of the target the pass finishes: left, top, width, height
    int mode;
#endif
};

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
