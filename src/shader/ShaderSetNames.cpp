/*
 * Holds the file names by which the numbered shaders are looked up, with the array position as the
 * shader's number, so reordering a list changes which shader a number picks.
 */
#include "shader/ShaderSetNames.h"

namespace Shader {

// The size comes from kImageCount: a name too many does not compile, but one too few compiles and
// leaves an empty view at the end. Position 2 is "image_02.frag".
const std::array<std::string_view, ShaderSetNames::kImageCount> ShaderSetNames::kImage{
    "image_00.frag", "image_01.frag", "image_02.frag", "image_03.frag", "image_04.frag", "image_05.frag",
    "image_06.frag", "image_07.frag", "image_08.frag", "image_09.frag", "image_10.frag", "image_11.frag",
    "image_12.frag", "image_13.frag", "image_14.frag", "image_15.frag", "image_16.frag", "image_17.frag",
    "image_18.frag", "image_19.frag", "image_20.frag", "image_21.frag", "image_22.frag", "image_23.frag",
    "image_24.frag", "image_25.frag"};

const std::array<std::string_view, ShaderSetNames::kDraw3DVertexCount> ShaderSetNames::kDraw3DVertex{
    "draw3d_00.vert", "draw3d_01.vert", "draw3d_02.vert", "draw3d_03.vert", "draw3d_04.vert",
    "draw3d_05.vert", "draw3d_06.vert", "draw3d_07.vert", "draw3d_08.vert"};

// One entry longer than the vertex list, so index 9 is valid here only.
const std::array<std::string_view, ShaderSetNames::kDraw3DPixelCount> ShaderSetNames::kDraw3DPixel{
    "draw3d_00.frag", "draw3d_01.frag", "draw3d_02.frag", "draw3d_03.frag", "draw3d_04.frag",
    "draw3d_05.frag", "draw3d_06.frag", "draw3d_07.frag", "draw3d_08.frag", "draw3d_09.frag"};

const std::array<std::string_view, ShaderSetNames::kComputeCount> ShaderSetNames::kCompute{
    "compute_00.comp", "compute_01.comp", "compute_02.comp"};

} // namespace Shader
