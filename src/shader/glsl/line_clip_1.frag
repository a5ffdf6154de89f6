#version 450
// Line clip, a band: a positive range keeps a band of 2 x range pixels around the line, a
// negative one removes it; the band's edges fade over `length` pixels inside it.
layout(std140, binding = 32) uniform constant0 {
    vec2 offset;
    vec2 direction;
    float length;
    float range;
};
layout(location = 0) out vec4 target;

void main()
{
    const float d = dot(gl_FragCoord.xy + offset, direction);
    target = vec4(0.0, 0.0, 0.0, smoothstep(0.0, 1.0, (range - sign(range) * abs(d)) / length));
}
