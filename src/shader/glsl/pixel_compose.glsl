// One pixel P composed onto the pixel D of a storage image by blend number (colours
// premultiplied): below 0 P replaces D; 0 is source-over; 1 adds P's colour to D, 2
// subtracts it and 3 multiplies, each keeping source-over alpha; other numbers replace.

vec4 composePixel(int blend, vec4 P, vec4 D)
{
    const vec4 under = D * (1.0 - P.a);
    switch (blend) {
    case 0: return under + P;
    case 1: return vec4(D.rgb * P.a + P.rgb, P.a) + under;
    case 2: return vec4(D.rgb * P.a - P.rgb, P.a) + under;
    case 3: return vec4(D.rgb * P.rgb, P.a) + under;
    default: return P;
    }
}

bool insideImage(ivec2 position, ivec2 size)
{
    return all(greaterThanEqual(position, ivec2(0))) && all(lessThan(position, size));
}
