#version 450
// Fan clip below a half turn: the fan between the start and end rays goes. s and e are the
// distances beyond the two straight edges (both negative inside the fan); l, along the
// bisector, widens the fade near the centre as the fan approaches a half circle.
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
    const float inside = smoothstep(0.0, 1.0, (range - max(s, e)) / (2.0 * range))
        * smoothstep(0.0, 1.0, (limit - l) / limit);
    target = vec4(0.0, 0.0, 0.0, 1.0 - inside);
}
