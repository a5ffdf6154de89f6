// atan of a ratio t in 0 ... 1 as a polynomial (within 2e-6), and the angle of a vector
// from the x axis made from it: one division, where a general atan2 spends two and several
// more steps.
#ifndef ATAN_RATIO_GLSL
#define ATAN_RATIO_GLSL
float atanOfRatio(float t)
{
    const float t2 = t * t;
    return t
        * (0.99997726 + t2 * (-0.33262347 + t2 * (0.19354346 + t2 * (-0.11643287 + t2 * (0.05265332 + t2 * -0.01172120)))));
}

// The angle of d from the x axis towards y, in 0 ... 2 pi; 0 for the zero vector.
float turnAngle(vec2 d)
{
    const vec2 a = abs(d);
    const float most = max(a.x, a.y);
    float angle = atanOfRatio(min(a.x, a.y) / max(most, 1e-30));
    angle = a.y > a.x ? 1.57079632679 - angle : angle;
    angle = d.x < 0.0 ? 3.14159265359 - angle : angle;
    return d.y < 0.0 ? 6.28318530718 - angle : angle;
}
#endif
