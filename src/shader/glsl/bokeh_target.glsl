// The lens blur's kernel passes: the input at texture0, the target at dst. Target pixel
// (x, y) sums weight x input(x + origin.x + i, y + origin.y - j) over the kernel's cells
// (i, j) and divides by the sum of the weights.
#extension GL_EXT_samplerless_texture_functions : require

layout(binding = 0) uniform texture2D texture0;
// The target's format left to the image (the working one): its texel type then differs from
// the texture's, which a software device may so read as a storage image.
layout(binding = 48) uniform writeonly image2D dst;
