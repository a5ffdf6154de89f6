// ラスター: each row (or with VERTICAL each column) shifted by a wave and smeared over the
// range the wave covers between its two neighbours, so steep waves leave no gaps. The plain
// wave is one sine; with RANDOM nine sines of three phases and three octaves, each scaled
// by a value of the smoothed noise texture.
#extension GL_GOOGLE_include_directive : require
#include "fetch.glsl"
layout(binding = 0) uniform texture2D texture0;
#ifdef RANDOM
layout(binding = 1) uniform texture2D randomTexture;
#endif
layout(std140, binding = 32) uniform constant0 {
    int type;
    float len;
    float cycle;
    float PI2divideRange;
    float divideRange;
};
layout(location = 0) out vec4 target;

#ifdef RANDOM
// A texel of the noise texture; the index keeps its sign through the wrap into 0 .. 255, and
// a negative index reads 0.
float noiseAt(int column, int row)
{
    if (column < 0 || row < 0)
        return 0.0;
    return texelFetch(randomTexture, ivec2(column, row), 0).r;
}
int wrapIndex(float position, int first)
{
    const int n = int(trunc(position)) + first;
    return n < 0 ? -(-n % 256) : n % 256;
}
#endif

float wave(float p)
{
#ifdef RANDOM
    const float weights[9] = float[9](16.0, 8.0, 4.0, 8.0, 4.0, 2.0, 4.0, 2.0, 1.0);
    float sum = 0.0;
    for (int m = 0; m < 3; ++m) {
        const float octave = float(1 << m);
        const float u1 = (p + cycle) * octave, u2 = (p + cycle * 0.5) * octave, u3 = (p + cycle * 0.25) * octave;
        const int n1 = wrapIndex(u1 * divideRange, 1 + m);
        const int n2 = wrapIndex(u2 * divideRange, 7 + m);
        const int n3 = wrapIndex(u3 * divideRange, 13 + m);
        sum += weights[m * 3] * sin(u1 * PI2divideRange) * noiseAt(n1, 0);
        sum += weights[m * 3 + 1] * sin(u2 * PI2divideRange) * noiseAt(7 + m, n2);
        sum += weights[m * 3 + 2] * sin(u3 * PI2divideRange) * noiseAt(n3, n3);
    }
    return sum / 49.0;
#else
    return sin((p + cycle) * PI2divideRange);
#endif
}

void main()
{
    const ivec2 pixel = pixelPosition();
#ifdef VERTICAL
    const int along = pixel.x;
    const int shifted = pixel.y - int(len);
#else
    const int along = pixel.y;
    const int shifted = pixel.x - int(len);
#endif
    const float w0 = wave(float(along - 1)), w1 = wave(float(along + 1));
    const int lo = int(trunc(min(w0, w1) * len + 0.5));
    const int hi = int(trunc(max(w0, w1) * len + 0.5));
    vec4 sum = vec4(0.0);
    for (int k = lo; k <= hi; ++k)
#ifdef VERTICAL
        sum += loadTexel(texture0, ivec2(along, shifted + k));
#else
        sum += loadTexel(texture0, ivec2(shifted + k, along));
#endif
    target = sum / float(hi - lo + 1);
}
