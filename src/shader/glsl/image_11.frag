#version 450
// Image shader 11: the texture sampled at the quad's texture coordinates.
layout(binding = 0) uniform texture2D texture0;
layout(binding = 16) uniform sampler sampler0;
layout(location = 0) in vec2 TEXCOORD;
layout(location = 0) out vec4 target;

void main()
{
    // Read so that the pixel position stays among the inputs: it decides how the shader is drawn.
    const vec4 position = gl_FragCoord;
    target = textureLod(sampler2D(texture0, sampler0), TEXCOORD, 0.0);
}
