// Border correction of the keys: a kept weight m shrinks by how much of its
// (2 range + 1)^2 neighbourhood is removed: max(1 + range (S m divie - 1), 0), S the sum of
// the weights around it (positions outside the picture count as removed), divie one over
// the neighbourhood's size. The weight is the fourth component of the map.
float borderWeight(texture2D map, ivec2 position, int range, float divie, float m)
{
    float sum = 0.0;
    for (int y = -range; y <= range; ++y)
        for (int x = -range; x <= range; ++x)
            sum += loadTexel(map, position + ivec2(x, y)).a;
    return max(1.0 + float(range) * (sum * m * divie - 1.0), 0.0);
}
