#pragma once
// The process-wide GPU service: the device and its immediate context, the working formats,
// the "Direct3D" user settings and the cache of what is bound, so that a shader or state is
// bound only when it differs from the one in place.
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuDevice.h"
#include "system/Config.h"
#include "system/Service.h"

namespace Media {

class ResourceBuffer;
class RenderBuffer;
class VertexBufferCommon;
class VertexShader;
class PixelShader;
class ComputeShader;

class Direct3DService : public System::Service<Direct3DService> {
public:
    struct SampleDesc {
        uint32_t Count = 1;
        uint32_t Quality = 0;
    };

    // Now: the constructor makes the device and reports it (the log lines, a box for what
    // the device lacks). Ahead: the thread that loads the drivers makes it while start-up
    // goes on (Platform::startGpuDriverLoading); the first use of the device waits for it,
    // and reportDevice() reports it.
    enum class DeviceMaking { Now, Ahead };
    explicit Direct3DService(DeviceMaking making = DeviceMaking::Now);
    ~Direct3DService();
    static Direct3DService& Get();

    // Wait for a device made ahead; throw, as the constructor does, when it could not be made.
    Platform::GpuDevice& device() { return ready.load(std::memory_order_acquire) ? *gpu : waitForDevice(); }
    Platform::GpuContext& context() { return device().context(); }
    // Whether the device is there without waiting.
    bool deviceReady() const { return ready.load(std::memory_order_acquire); }
    // Whether the service is up with its device made (what is made for the device at
    // registration waits for its first use otherwise).
    static bool deviceUp()
    {
        const Direct3DService* service = get();
        return service && service->deviceReady();
    }
    // Waits for a device made ahead and reports it once; on the main thread, before start-up
    // ends. Throws as device() does.
    void reportDevice();

    void setRenderTarget(ResourceBuffer& buffer);
    void setRenderBufferTarget(RenderBuffer& buffer);
    // The render buffer as target with count storage views from slot 1 on.
    void setRenderBufferTargetWithUAVs(RenderBuffer& buffer, uint32_t count, ResourceBuffer* const* views);
    void setComputeUnorderedAccessView(uint32_t slot, ResourceBuffer& buffer);
    void unbindRenderTarget();
    void drawVertexBuffer(const VertexBufferCommon& buffer);
    // Three 28-byte vertices drawn as a triangle strip.
    void drawVertices(const void* vertices);

    // Binding cache: each call reaches the context only when the object differs from the bound
    // one; a blend state given a factor is always bound again. The cache is kept under the
    // context's lock.
    void bindVertexShader(const VertexShader* shader);
    void bindPixelShader(const PixelShader* shader);
    void bindComputeShader(const ComputeShader* shader);
    void bindBlendState(const Platform::GpuBlendState* state, const float* factor);
    void bindRasterizerState(const Platform::GpuRasterizerState* state);
    void bindPixelSampler0(Platform::GpuSampler* sampler);
    // A shader going away is no longer taken for the bound one.
    void forgetShader(const void* shader);
    // Forgets what is bound (tests, and after another user of the context bound directly).
    void resetBindingCache();
    // How many binds reached the context (tests of the cache).
    uint32_t bindCount() const { return binds; }

    int32_t PixelFormat = 10;
    int32_t MaskFormat = 65;
    SampleDesc sampleDesc;
    int32_t ShadowBufferSize = 0;

    int32_t MultiSampleCount = 8;
    int32_t MaxAnisotropy = 16;
    int32_t HighDpiMode = 1;
    std::u16string OutputYUVColorSpace;
    int32_t OutputYUVColorRange = 0;

private:
    Platform::GpuDevice& waitForDevice();
    void logDevice();
    // Records wanted as bound; false when it was bound already.
    template <class T>
    bool changed(const T*& bound, const T* wanted);

    System::Config::Section config{"Direct3D"};
    System::Config::Int configMultiSampleCount{config, "MultiSampleCount", &MultiSampleCount, 8};
    System::Config::Int configMaxAnisotropy{config, "MaxAnisotropy", &MaxAnisotropy, 16};
    System::Config::Int configHighDpiMode{config, "HighDpiMode", &HighDpiMode, 1};
    System::Config::String configOutputYUVColorSpace{config, "OutputYUVColorSpace", &OutputYUVColorSpace, u""};
    System::Config::Int configOutputYUVColorRange{config, "OutputYUVColorRange", &OutputYUVColorRange, 0};
    std::unique_ptr<System::Config::SectionSaver> configSaver;

    std::unique_ptr<Platform::GpuDevice> gpu;
    // A device made ahead: taken once by whichever thread first wants it.
    std::future<std::unique_ptr<Platform::GpuDevice>> madeAhead;
    std::once_flag taken;
    std::atomic<bool> ready{false};
    bool reported = false;

    const VertexShader* boundVertexShader = nullptr;
    const PixelShader* boundPixelShader = nullptr;
    const ComputeShader* boundComputeShader = nullptr;
    const Platform::GpuBlendState* boundBlendState = nullptr;
    const Platform::GpuRasterizerState* boundRasterizerState = nullptr;
    const Platform::GpuSampler* boundSampler0 = nullptr;
    uint32_t binds = 0;
};

// Mix-in of every class that draws: the service it draws with.
class Direct3DInstance {
protected:
    Direct3DInstance() : direct3D(&Direct3DService::Get()) {}
    Direct3DService* direct3D;
};

} // namespace Media
