#version 450
// Image shader 23: a transition mask from an image. The texture is sampled at the quad's
// coordinates scaled about the centre; dark texels become opaque. The mask value
// a = (1 - luma - limitMin) / (limitMax - limitMin), limited to 0..1, is eased with
// a x a x (3 - 2a) into the alpha of a black pixel.
layout(binding = 0) uniform texture2D texture0;
layout(binding = 16) uniform sampler sampler0;
layout(std140, binding = 32) uniform constant0 {
    float limitMin;
    float limitMax;
    vec2 scale;
};
layout(location = 0) in vec2 TEXCOORD;
layout(location = 0) out vec4 target;

void main()
{
    // Read so that the pixel position stays among the inputs: it decides how the shader is drawn.
    const vec4 position = gl_FragCoord;
    const vec4 s = textureLod(sampler2D(texture0, sampler0), (TEXCOORD - 0.5) * scale + 0.5, 0.0);
    const float m = 1.0 - dot(s.rgb, vec3(0.299, 0.587, 0.114));
    const float range = limitMax - limitMin;
    // An empty range is a hard edge at limitMin.
    const float a = range != 0.0 ? clamp((m - limitMin) / range, 0.0, 1.0) : (m >= limitMin ? 1.0 : 0.0);
    target = vec4(0.0, 0.0, 0.0, a * a * (3.0 - 2.0 * a));
}
