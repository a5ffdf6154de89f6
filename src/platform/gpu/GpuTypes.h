#pragma once
// Plain descriptions shared by the GPU layer and its users. Formats are named by their DXGI
// numbers, which the rest of the program already uses; state descriptions keep the Direct3D 11
// enumerator values so the state tables can be written as the numbers they are.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

namespace GpuFormat {
constexpr int kUnknown = 0;
constexpr int kRGBA32F = 2;
constexpr int kRGBA32U = 3;
constexpr int kRGBA32S = 4;
constexpr int kRGB32F = 6;
constexpr int kRGB32U = 7;
constexpr int kRGB32S = 8;
constexpr int kRGBA16F = 10;   // the working format
constexpr int kRGBA16 = 11;    // PA64
constexpr int kRGBA16S = 13;   // YC48 upload
constexpr int kRG32F = 16;
constexpr int kRG32U = 17;
constexpr int kRG32S = 18;
constexpr int kRGBA8 = 28;
constexpr int kR32F = 41;
constexpr int kR32U = 42;
constexpr int kR32S = 43;
constexpr int kA8 = 65;        // alpha-only mask, kept as R8 read through a swizzle
constexpr int kYUY2Pairs = 69; // YUY2 upload: RGBA8 texels at half width, (Y0, U, Y1, V)
constexpr int kBGRA8 = 87;
constexpr int kBGRX8 = 88;     // alpha reads as 1
}

// Bytes of one texel of the format as stored (a kYUY2Pairs texel covers two pixels);
// 0 for a format the GPU layer does not know.
uint32_t gpuFormatTexelBytes(int format);
// Texels per row for a picture width (half, rounded up, for kYUY2Pairs).
uint32_t gpuFormatRowTexels(int format, uint32_t width);

// Direct3D 11 blend values: ZERO 1, ONE 2, SRC_COLOR 3, INV_SRC_COLOR 4, SRC_ALPHA 5,
// INV_SRC_ALPHA 6, DEST_ALPHA 7, INV_DEST_ALPHA 8, DEST_COLOR 9, INV_DEST_COLOR 10,
// BLEND_FACTOR 14, INV_BLEND_FACTOR 15, SRC1_COLOR 16, INV_SRC1_COLOR 17, SRC1_ALPHA 18,
// INV_SRC1_ALPHA 19; operations ADD 1, SUBTRACT 2, REV_SUBTRACT 3, MIN 4, MAX 5.
struct GpuBlendDesc {
    bool enable = false;
    uint8_t src = 2, dst = 1, op = 1;
    uint8_t srcAlpha = 2, dstAlpha = 1, opAlpha = 1;
    uint8_t writeMask = 15;
};

// Fill WIREFRAME 2, SOLID 3; cull NONE 1, FRONT 2, BACK 3.
struct GpuRasterizerDesc {
    uint8_t fill = 3;
    uint8_t cull = 1;
    bool frontCounterClockwise = false;
    bool depthClip = true;
};

// Filter: 0 point, 21 linear (the Direct3D values); address WRAP 1, MIRROR 2, CLAMP 3,
// BORDER 4. Only the top level of a texture is ever sampled.
struct GpuSamplerDesc {
    int filter = 21;
    int addressU = 3, addressV = 3, addressW = 3;
    std::array<float, 4> border{0, 0, 0, 0};
};

enum class GpuTopology : uint8_t { TriangleList = 4, TriangleStrip = 5 };

// One vertex attribute fed to a vertex shader input location.
struct GpuVertexAttribute {
    uint32_t location = 0;
    int format = GpuFormat::kUnknown; // DXGI number of a 32-bit vertex format
    uint32_t offset = 0;
};

struct GpuInputLayout {
    std::vector<GpuVertexAttribute> attributes;
};

// What reflection finds in a shader.
enum class GpuStage : uint8_t { Vertex, Fragment, Compute };
enum class GpuComponentType : uint8_t { Float, Int, Uint, Other };

struct GpuShaderInput {
    std::string semantic;      // "SV_Position" for the pixel position
    uint32_t semanticIndex = 0;
    uint32_t location = 0;     // meaningless for built-ins
    bool builtIn = false;
    uint32_t components = 0;   // 1 to 4
    GpuComponentType type = GpuComponentType::Other;
};

enum class GpuBindingKind : uint8_t { SampledImage, Sampler, CombinedImageSampler, UniformBuffer, StorageImage };

struct GpuShaderBinding {
    uint32_t binding = 0;
    uint32_t count = 1;
    GpuBindingKind kind = GpuBindingKind::SampledImage;
};

// Binding numbers mirror the HLSL registers.
constexpr uint32_t kGpuTextureBinding = 0;   // t0-15
constexpr uint32_t kGpuSamplerBinding = 16;  // s0-15
constexpr uint32_t kGpuConstantBinding = 32; // b0-13
constexpr uint32_t kGpuStorageBinding = 48;  // u0-7
constexpr uint32_t kGpuTextureSlots = 16, kGpuSamplerSlots = 16, kGpuConstantSlots = 14, kGpuStorageSlots = 8;

} // namespace Platform
