// The light filter's picture from one box of the object's alpha. texture0 holds that box,
// grown by range on every side: its alpha at (x + range, y + range) is the mean alpha over
// the (2 range + 1)^2 square around object pixel (x, y), transparent outside. From it:
// - the light inside, added to an object pixel's colour times its alpha: strength x colour x
//   the mean alpha, or from behind, the mean transparency of the square's columns that lie
//   in the picture (the rest of the square adds nothing);
// - the glow around, at target pixel (x, y): glow x colour x the mean alpha of its square.
#include "fetch.glsl"

layout(std140, binding = 32) uniform constant0 {
    vec4 color;
    int range;
    float inner;   // strength of the light inside (0 for none)
    float glow;    // strength of the glow around
    int backlight; // lit from behind: by the transparency around, not the alpha
};
layout(binding = 0) uniform texture2D texture0;

float meanAlpha(ivec2 target)
{
    return loadTexel(texture0, target).a;
}

// What the light inside adds to the colour of the object pixel at p, before its alpha.
vec3 innerLight(ivec2 p, int objectWidth)
{
    const int r = clamp(range, 0, 16384);
    const float mean = meanAlpha(p + ivec2(r));
    float amount = mean;
    if (unfolded(backlight) != 0) {
        const int columns = min(p.x + r, objectWidth - 1) - max(p.x - r, 0) + 1;
        amount = float(columns) / float(2 * r + 1) - mean;
    }
    return inner * amount * color.rgb;
}
