#pragma once
// One GPU image that a script named, usable alike as render target, shader input or
// storage output, whether it is a plain buffer (the object image, a cache entry, the random
// texture) or the frame. A list holds them in the order the script named them and lives for
// one script function call.
#include <cstdint>
#include <memory>
#include <vector>

namespace Platform {
class GpuImage;
}

namespace Media {

class ResourceBuffer;
class RenderBuffer;

class ShaderBufferInstance {
public:
    virtual ~ShaderBufferInstance();
    ShaderBufferInstance(const ShaderBufferInstance&) = delete;
    ShaderBufferInstance& operator=(const ShaderBufferInstance&) = delete;

    // The only render target, with the viewport of its size.
    virtual void bindRenderTarget() = 0;
    virtual Platform::GpuImage* getShaderResourceView() = 0;
    virtual Platform::GpuImage* getUnorderedAccessView() = 0;
    // A fresh copy of the current content (replacing an earlier copy), so a shader can read
    // the image it writes.
    virtual Platform::GpuImage* getCopyShaderResourceView() = 0;
    virtual uint32_t getWidth() const = 0;
    virtual uint32_t getHeight() const = 0;
    // The wrapped image's identity, to tell two wrappers of one image.
    virtual const void* getResource() const = 0;

protected:
    ShaderBufferInstance();
    std::unique_ptr<ResourceBuffer> copy;
};

class ShaderResourceBuffer : public ShaderBufferInstance {
public:
    // keep holds a cache entry alive for the call (the cache may evict it meanwhile).
    explicit ShaderResourceBuffer(ResourceBuffer& buffer, std::shared_ptr<ResourceBuffer> keep = {});
    void bindRenderTarget() override;
    Platform::GpuImage* getShaderResourceView() override;
    Platform::GpuImage* getUnorderedAccessView() override;
    Platform::GpuImage* getCopyShaderResourceView() override;
    uint32_t getWidth() const override;
    uint32_t getHeight() const override;
    const void* getResource() const override { return &buffer; }
    ResourceBuffer& resource() const { return buffer; }

private:
    ResourceBuffer& buffer;
    std::shared_ptr<ResourceBuffer> keep;
};

class ShaderRenderBuffer : public ShaderBufferInstance {
public:
    explicit ShaderRenderBuffer(RenderBuffer& buffer) : buffer(buffer) {}
    void bindRenderTarget() override;
    Platform::GpuImage* getShaderResourceView() override;
    Platform::GpuImage* getUnorderedAccessView() override;
    Platform::GpuImage* getCopyShaderResourceView() override;
    uint32_t getWidth() const override;
    uint32_t getHeight() const override;
    const void* getResource() const override { return &buffer; }

private:
    RenderBuffer& buffer;
};

class ShaderBufferList : public std::vector<std::unique_ptr<ShaderBufferInstance>> {
public:
    void addResourceBuffer(ResourceBuffer& buffer, std::shared_ptr<ResourceBuffer> keep = {});
};

} // namespace Media
