#pragma once
// A small reader of SPIR-V modules: the stage, the stage inputs and the descriptor bindings
// of the first entry point. GLSL has no semantics: a built-in FragCoord reads as
// "SV_Position", FrontFacing as "SV_IsFrontFace", other fragment inputs as "TEXCOORD" (their
// location the index); vertex inputs take the variable's name in capitals. A UserSemantic
// decoration (HLSL sources) wins over all of these. A fragment shader always has the pixel
// position among its inputs, whether it reads it or not.
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/gpu/GpuTypes.h"

namespace Platform {

struct SpirvReflection {
    GpuStage stage = GpuStage::Vertex;
    std::vector<GpuShaderInput> inputs;     // in location order, built-ins first
    std::vector<GpuShaderBinding> bindings; // in binding order
    // Whether a fragment shader can leave some of the pixels it covers unwritten (discard,
    // demotion, a sample mask of its own): a draw of it cannot stand for a whole new picture.
    bool mayLeavePixels = false;
};

// Throws std::runtime_error for a module it cannot read.
SpirvReflection reflectSpirv(std::span<const uint32_t> words);

// A pixel shader's second colour output (SV_Target1 of HLSL sources, at location 1) moved to
// location 0, index 1: the second source of dual-source blending, since the program draws into
// one target at a time. Other modules come back unchanged.
std::vector<uint32_t> patchDualSourceOutput(std::span<const uint32_t> words);

// Four-channel float storage images declared in the working format: HLSL's
// RWTexture2D<float4> comes out of the compiler as RGBA32F, while every image a script can
// write is RGBA16F, and devices read storage images in their declared format.
std::vector<uint32_t> patchStorageImageFormat(std::span<const uint32_t> words);

// SPIR-V's image formats a texture can be read in by a shader's storage-read form: the ones
// every device reads as storage images when it can hold them so, without further features.
namespace SpirvImageFormat {
constexpr uint32_t kRgba32f = 1, kRgba16f = 2, kR32f = 3, kRgba8 = 4;
} // namespace SpirvImageFormat

// The module with its 2D float textures read as storage images, when they are only ever
// loaded texel by texel at level 0 (and their size asked): a software device reads a storage
// image without the level arithmetic of a texture load, in about two thirds of the time.
// formats[b] is the image format (SpirvImageFormat) of the texture at binding b, the working
// format (kRgba16f) where it is 0 or past the end: a device reads a storage image in its
// declared format, so each texture gets the format of the image bound to it. A module that
// declares a storage type of such a format already (for the images it writes) gets one image
// type for both. Textures handed to functions, or in arrays, keep one type and so must share
// one format. Empty when the module does anything else with them, or the formats cannot be.
std::vector<uint32_t> patchFetchesAsStorageReads(std::span<const uint32_t> words,
    std::span<const uint32_t> formats = {});

// The module without the semantic-name decorations of HLSL sources and their extensions,
// which only reflection reads and devices need not know.
std::vector<uint32_t> stripSemanticDecorations(std::span<const uint32_t> words);

} // namespace Platform
