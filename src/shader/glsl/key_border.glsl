// Border correction of the keys: a kept weight m shrinks by how much of its
// (2 range + 1)^2 neighbourhood is removed: max(1 + range (S m divie - 1), 0), S the sum of
// the weights around it (positions outside the picture count as removed), divie one over
// the neighbourhood's size. The weight is the one channel of the weight map.
//
// The loops run over the draw's pixel constant (PixelConstantScope), whose low four bits
// are the range: a loop of fixed length is unrolled. The bits above are the shader's own.
// The weights are gathered four at a time through the transparent-border sampler bound at
// slot 0 (outside the picture reads 0): the software rasterizer loads a 2 x 2 block for
// little more than one texel.
layout(constant_id = 0) const int kPixelConstant = 1;
const int kBorderRange = kPixelConstant & 15;
layout(binding = 16) uniform sampler borderSampler;

// The sum S of the neighbourhood's weights, and the centre's own weight m among them.
float borderSum(texture2D map, ivec2 position, out float m)
{
    const vec2 inverse = 1.0 / vec2(textureSize(map, 0));
    float sum = 0.0;
    // The gather at corner c reads texels c - 1 and c along each axis, as (left, lower),
    // (right, lower), (right, upper), (left, upper) with lower the larger row. Corners every
    // two texels from the neighbourhood's first cover it and, at the last, one texel past
    // its right and lower edges, which weigh 0. The centre lies in the middle gather: at its
    // lower right for an odd range, its upper left for an even one.
    for (int j = 0; j <= kBorderRange; ++j)
        for (int i = 0; i <= kBorderRange; ++i) {
            const ivec2 corner = position + ivec2(2 * i, 2 * j) - kBorderRange + 1;
            const vec4 w = textureGather(sampler2D(map, borderSampler), vec2(corner) * inverse, 0);
            const float right = i < kBorderRange ? 1.0 : 0.0, lower = j < kBorderRange ? 1.0 : 0.0;
            sum += dot(w, vec4(lower, right * lower, right, 1.0));
            if (i == kBorderRange / 2 && j == kBorderRange / 2)
                m = kBorderRange % 2 == 1 ? w.y : w.w;
        }
    return sum;
}

// The centre's weight m (x) and the weight the key keeps (y): m corrected by its
// neighbourhood, or m itself without a border.
vec2 keyWeight(texture2D map, ivec2 position, float divie)
{
    float m;
    const float sum = borderSum(map, position, m);
    return vec2(m, kBorderRange == 0 ? m : max(1.0 + float(kBorderRange) * (sum * m * divie - 1.0), 0.0));
}
