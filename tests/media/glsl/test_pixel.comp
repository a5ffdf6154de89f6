#version 450
// Writes one pixel of dst: the colour over what is there (premultiplied source-over).
layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;
layout(binding = 48, rgba16f) uniform image2D dst;
layout(binding = 32) uniform constant0 {
    vec4 color;
    ivec2 pos;
};

void main()
{
    vec4 d = imageLoad(dst, pos);
    imageStore(dst, pos, d * (1.0 - color.a) + color);
}
