// Border correction of the keys: a kept weight m shrinks by how much of its
// (2 range + 1)^2 neighbourhood is removed: max(1 + range (S m divie - 1), 0), S the sum of
// the weights around it (positions outside the picture count as removed), divie one over
// the neighbourhood's size. The weight is the fourth component of the map.
//
// The loops run over the draw's pixel constant (PixelConstantScope), which equals range:
// a loop of fixed length is unrolled.
layout(constant_id = 0) const int kBorderRange = 1;

float borderWeight(texture2D map, ivec2 position, int range, float divie, float m)
{
    float sum = 0.0;
    for (int y = -kBorderRange; y <= kBorderRange; ++y)
        for (int x = -kBorderRange; x <= kBorderRange; ++x)
            sum += loadTexel(map, position + ivec2(x, y)).a;
    return max(1.0 + float(range) * (sum * m * divie - 1.0), 0.0);
}
