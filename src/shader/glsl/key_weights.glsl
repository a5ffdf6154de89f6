// The main of a key's weight pass; the including file defines float keepWeight(vec4 pixel),
// the keep weight (0 removes, 1 keeps) of a premultiplied pixel, 0 for a nearly transparent
// one, so that positions outside the picture weigh 0.
//
// With PACKED defined the pass draws into a half-size picture in the working format, each
// texel holding the weights of a 2 x 2 block: x the even column of the even row, y the odd
// column, z and w the same of the odd row (key_border.glsl reads them). Otherwise it draws
// one weight per pixel into a one-channel target.
layout(binding = 0) uniform texture2D texture0;
layout(location = 0) out vec4 target;

void main()
{
#ifdef PACKED
    const ivec2 origin = 2 * pixelPosition();
    vec4 w;
    for (int k = 0; k < 4; ++k)
        w[k] = keepWeight(loadTexel(texture0, origin + ivec2(k & 1, k >> 1)));
    target = w;
#else
    target = vec4(keepWeight(loadTexel(texture0, pixelPosition())));
#endif
}
