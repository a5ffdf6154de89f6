#version 450
// Gradient: col0 on one side, col1 on the other, mixed by a smooth step of the distance
// along the direction (line), from the centre (circle), in the turned diamond (rectangle)
// or across the line (band). No input: the picture is drawn over afterwards.
layout(std140, binding = 32) uniform constant0 {
    vec4 col0;
    vec4 col1;
    vec2 offset;
    vec2 direction;
    float range;
    int type;
};
layout(location = 0) out vec4 target;

// The smooth step of a / range; a width of 0 gives its limit, a hard edge, never NaN.
float ease(float a)
{
    const float t = range > 0.0 ? clamp(a / range, 0.0, 1.0) : (a > 0.0 ? 1.0 : 0.0);
    return t * t * (3.0 - 2.0 * t);
}

void main()
{
    const vec2 p = gl_FragCoord.xy + offset;
    float w = 0.0;
    switch (type) {
    case 0: w = 1.0 - ease(dot(p, direction) + range * 0.5); break;
    case 1: w = ease(length(p)); break;
    case 2: w = 1.0 - ease(range - abs(dot(p, direction)) - abs(dot(p, vec2(-direction.y, direction.x)))); break;
    case 3: w = 1.0 - ease(range - abs(dot(p, direction))); break;
    default: w = 0.0; break;
    }
    target = col0 + w * (col1 - col0);
}
