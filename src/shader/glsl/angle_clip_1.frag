#version 450
// Fan clip of a half turn or more: what stays is the wedge outside both edges.
layout(std140, binding = 32) uniform constant0 {
    vec2 offset;
    vec2 directionS;
    vec2 directionE;
    vec2 directionL;
    float range;
    float limit;
};
layout(location = 0) out vec4 target;

void main()
{
    const vec2 p = gl_FragCoord.xy + offset;
    const float s = dot(p, directionS), e = dot(p, directionE), l = dot(p, directionL);
    target = vec4(0.0, 0.0, 0.0, smoothstep(0.0, 1.0, (min(s, e) + range) / (2.0 * range))
        * smoothstep(0.0, 1.0, (l + limit) / limit));
}
