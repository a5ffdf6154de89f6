#pragma once
// The embedded blobs of the shader tables by position: the image set (26 pixel shaders and
// the YUY2 form of the YUV-to-RGB shader), the screen quad, the 3D drawing set (9 vertex
// and 10 pixel shaders) and the 3 pixel compute shaders. The names are the GLSL file
// names that Shader::findEmbeddedShader knows.
#include <array>
#include <cstddef>
#include <string_view>

namespace Shader {

struct ShaderSetNames {
    static constexpr size_t kImageCount = 26;
    static constexpr size_t kDraw3DVertexCount = 9;
    static constexpr size_t kDraw3DPixelCount = 10;
    static constexpr size_t kComputeCount = 3;

    static const std::array<std::string_view, kImageCount> kImage;
    // Image shader 0 for YUY2 images uploaded as RGBA8 texels at half width.
    static constexpr std::string_view kImageYuy2ToRgb = "image_00_yuy2.frag";
    static constexpr std::string_view kQuadPosition = "quad_position.vert";  // screen quad A
    static constexpr std::string_view kQuadTexcoord = "quad_texcoord.vert";  // screen quad B
    static const std::array<std::string_view, kDraw3DVertexCount> kDraw3DVertex;
    static const std::array<std::string_view, kDraw3DPixelCount> kDraw3DPixel;
    static const std::array<std::string_view, kComputeCount> kCompute;
};

} // namespace Shader
