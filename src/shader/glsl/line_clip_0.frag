#version 450
// Line clip, a straight cut: the side the direction points to stays, with a soft edge of
// `length` pixels centred on the line. Only the alpha counts: the target is multiplied by it.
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
    target = vec4(0.0, 0.0, 0.0, smoothstep(0.0, 1.0, (d + length * 0.5) / length));
}
