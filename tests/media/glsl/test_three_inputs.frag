#version 450
// Three inputs: not a whole-image shader, so its passes draw nothing.
layout(location = 0) in vec2 uv;
layout(location = 1) in float alpha;
layout(location = 0) out vec4 result;

void main()
{
    result = vec4(uv, alpha, gl_FragCoord.x);
}
