/*
 * Looks up what the GPU layer needs to know about a format number: its Vulkan format, bytes a
 * texel and the swizzle that makes shader reads come out right. Lookups scan one constant table
 * and give null for an unknown number, which the size helpers turn into harmless defaults. Also
 * here are the Vulkan result check, the text key under which images of equal shape share the pool,
 * and the refill of constant buffers.
 */
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/gpu/GpuInternal.h"

namespace Platform {
namespace {

constexpr VkComponentMapping kIdentity{VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
    VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY};
// The mask is stored in red and read as alpha.
constexpr VkComponentMapping kAlphaFromRed{VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO,
    VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_R};
// A drawn mask keeps its coverage in alpha, where drawing writes it (a red-only target would
// take each fragment's red), and is read as alpha alone like the uploaded one.
constexpr VkComponentMapping kAlphaOnly{VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO,
    VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_IDENTITY};
constexpr VkComponentMapping kOpaque{VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
    VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_ONE};

// The last two rows share one Vulkan format and differ only in swizzle: kBGRX8 reads alpha as one
// whatever its fourth byte holds.
const FormatInfo kFormats[] = {
    {GpuFormat::kRGBA32F, VK_FORMAT_R32G32B32A32_SFLOAT, 16, kIdentity, false},
    {GpuFormat::kRGBA16F, VK_FORMAT_R16G16B16A16_SFLOAT, 8, kIdentity, false},
    {GpuFormat::kRGBA16, VK_FORMAT_R16G16B16A16_UNORM, 8, kIdentity, false},
    {GpuFormat::kRGBA16S, VK_FORMAT_R16G16B16A16_SNORM, 8, kIdentity, false},
    {GpuFormat::kRG32F, VK_FORMAT_R32G32_SFLOAT, 8, kIdentity, false},
    {GpuFormat::kRGBA8, VK_FORMAT_R8G8B8A8_UNORM, 4, kIdentity, false},
    {GpuFormat::kR32F, VK_FORMAT_R32_SFLOAT, 4, kIdentity, false},
    {GpuFormat::kA8, VK_FORMAT_R8_UNORM, 1, kAlphaFromRed, false},
    {GpuFormat::kYUY2Pairs, VK_FORMAT_R8G8B8A8_UNORM, 4, kIdentity, true},
    {GpuFormat::kBGRA8, VK_FORMAT_B8G8R8A8_UNORM, 4, kIdentity, false},
    {GpuFormat::kBGRX8, VK_FORMAT_B8G8R8A8_UNORM, 4, kOpaque, false},
};

const FormatInfo kDrawnMask{GpuFormat::kA8, VK_FORMAT_R8G8B8A8_UNORM, 4, kAlphaOnly, false, true};

} // namespace

const FormatInfo* findFormat(int format)
{
    for (const auto& info : kFormats)
        if (info.format == format)
            return &info;
    return nullptr;
}

const FormatInfo* findFormat(int format, bool renderable)
{
    return renderable && format == GpuFormat::kA8 ? &kDrawnMask : findFormat(format);
}

uint32_t gpuFormatTexelBytes(int format)
{
    const auto* info = findFormat(format);
    return info ? info->texelBytes : 0;
}

uint32_t gpuFormatRowTexels(int format, uint32_t width)
{
    const auto* info = findFormat(format);
    // Rounds up so that an odd last pixel still has a texel: a halfWidth row of 5 pixels takes 3.
    // An unknown format keeps the width.
    return info && info->halfWidth ? (width + 1) / 2 : width;
}

void checkVk(VkResult result, const char* call)
{
    // Positive status codes such as VK_TIMEOUT throw too, not just errors.
    if (result != VK_SUCCESS)
        throw std::runtime_error(std::string(call) + " failed (VkResult " + std::to_string(result) + ")");
}

std::string imagePoolKey(uint32_t width, uint32_t height, int format, bool renderable, uint32_t samples)
{
    return std::to_string(width) + "x" + std::to_string(height) + "/" + std::to_string(format) + "/"
        + (renderable ? "r" : "s") + std::to_string(samples);
}

void GpuConstantBuffer::update(const void* data)
{
    // Copies size() bytes, so data must hold at least that many; null leaves the old contents.
    if (data && !bytes->empty())
        std::memcpy(bytes->data(), data, bytes->size());
}

} // namespace Platform
