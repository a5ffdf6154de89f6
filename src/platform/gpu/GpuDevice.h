#pragma once
// The one Vulkan device and queue of the process, standing where the Direct3D 11 device
// stood: it makes images, shaders, samplers and states, reports what the device offers and
// owns the immediate context through which all GPU work goes.
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/gpu/GpuObjects.h"

namespace Platform {

class GpuContext;

struct GpuDeviceInfo {
    std::string name;             // the physical device's name
    uint32_t apiVersion = 0;      // Vulkan version the device offers
    uint32_t featureLevel = 0;    // Direct3D-style level the device stands for (0xb100 for 11_1)
    bool fragmentShaderInterlock = false; // what rasterizer-ordered views need
    bool dualSourceBlend = false;
    bool fillModeWireframe = false;
    uint32_t sampleCounts = 1;    // bit mask of the colour sample counts offered
    std::array<uint32_t, 3> maxComputeGroups{1, 1, 1}; // groups one dispatch may run per axis
};

struct GpuDeviceOptions {
    // Enables VK_LAYER_KHRONOS_validation when it is installed; messages go to the handler.
    bool validation = false;
    std::function<void(const char* message)> validationMessage;
};

class GpuDevice {
public:
    // Throws when no Vulkan 1.3 device can be made; the text names the failing call.
    explicit GpuDevice(const GpuDeviceOptions& options = {});
    ~GpuDevice();
    GpuDevice(const GpuDevice&) = delete;
    GpuDevice& operator=(const GpuDevice&) = delete;

    // The device of the process while one exists (the state tables make their states on it).
    static GpuDevice* current();

    const GpuDeviceInfo& info() const;
    GpuContext& context();

    // Whether a 2D image of the format can be sampled.
    bool formatSupported(int format) const;
    // The largest count offered that is not above the one asked for (at least 1).
    uint32_t clampSampleCount(uint32_t count) const;

    // width and height are at most 16384; throws for larger sides or an unknown format.
    // Images in a renderable format (working, mask, R32F, RG32F and the 8-bit ones asked as
    // targets) can be drawn into, written as storage and cleared; others are read-only.
    GpuImagePtr createImage(uint32_t width, uint32_t height, int format, bool renderable, uint32_t samples = 1);
    GpuShaderPtr createShader(std::span<const uint32_t> spirv);
    std::shared_ptr<GpuSampler> createSampler(const GpuSamplerDesc& desc);
    std::shared_ptr<GpuBlendState> createBlendState(const GpuBlendDesc& desc);
    std::shared_ptr<GpuRasterizerState> createRasterizerState(const GpuRasterizerDesc& desc);

    // Images and host buffers made on the device so far (pooled images are not counted
    // again when reused): what a steady frame loop should not raise.
    uint64_t allocationCount() const;
    // Pipelines made so far: a steady frame loop should not raise this either.
    uint64_t pipelineCount() const;

    // Messages from the validation layer so far (0 without it).
    uint32_t validationMessageCount() const;

    struct Impl;
    Impl& impl() { return *data; }
private:
    std::unique_ptr<Impl> data;
};

} // namespace Platform
