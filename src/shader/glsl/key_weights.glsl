// The main of a key's weight pass; the including file defines float keepWeight(vec4 pixel),
// the keep weight (0 removes, 1 keeps) of a premultiplied pixel, 0 for a nearly transparent
// one, so that positions outside the picture weigh 0.
//
// With PACKED defined the pass draws the packed weights (key_packing.glsl), their frame
// included: the pixels there lie outside the picture. Otherwise it draws one weight per
// pixel into a one-channel target.
#ifdef PACKED
#include "key_packing.glsl"
#endif

layout(binding = 0) uniform texture2D texture0;
layout(location = 0) out vec4 target;

void main()
{
#ifdef PACKED
    const ivec2 origin = ivec2(2, 1) * (pixelPosition() - kPackedApron);
    target = vec4(packWeights(keepWeight(loadTexel(texture0, origin)),
        keepWeight(loadTexel(texture0, origin + ivec2(1, 0)))));
#else
    target = vec4(keepWeight(loadTexel(texture0, pixelPosition())));
#endif
}
