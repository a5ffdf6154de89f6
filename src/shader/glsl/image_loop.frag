#version 450
// 画像ループ: the picture repeated across the target, shifted with wrap-around. The quad's
// coordinates run 0 .. 1 over the target; times the counts plus the offsets they run
// offset .. count + offset, which the wrapping sampler folds back into the picture.
layout(binding = 0) uniform texture2D texture0;
layout(binding = 16) uniform sampler sampler0;
layout(std140, binding = 32) uniform constant0 {
    vec2 repeatCount;
    vec2 offset;
};
layout(location = 0) in vec2 TEXCOORD;
layout(location = 0) out vec4 target;
void main()
{
    // Read so that the pixel position stays among the inputs: it decides how the shader is drawn.
    const vec4 position = gl_FragCoord;
    target = textureLod(sampler2D(texture0, sampler0), TEXCOORD * repeatCount + offset, 0.0);
}
