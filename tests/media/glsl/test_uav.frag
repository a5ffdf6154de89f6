#version 450
// Writes the pixel's colour into the target and twice it into the storage image at u1.
layout(binding = 32) uniform constant0 {
    vec4 color;
};
layout(binding = 49, rgba16f) uniform image2D extra;
layout(location = 0) out vec4 result;

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 before = imageLoad(extra, p);
    imageStore(extra, p, before + color);
    result = color;
}
