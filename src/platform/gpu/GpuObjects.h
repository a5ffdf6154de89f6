#pragma once
// The GPU objects users hold: images, shaders and the three kinds of fixed state. They are
// made by Platform::GpuDevice and shared by pointer; an image's memory goes back to the
// device's pool once the commands that use it have run.
#include <memory>
#include <span>

#include "platform/gpu/GpuTypes.h"

namespace Platform {

class GpuDevice;

class GpuImage {
public:
    struct Impl;
    explicit GpuImage(std::unique_ptr<Impl> impl);
    ~GpuImage();
    GpuImage(const GpuImage&) = delete;
    GpuImage& operator=(const GpuImage&) = delete;

    uint32_t width() const;   // in pixels (a kYUY2Pairs image stores half as many texels)
    uint32_t height() const;
    int format() const;
    uint32_t samples() const;
    bool renderable() const;  // render target, storage and clear target
    Impl& impl() const { return *data; }
private:
    std::unique_ptr<Impl> data;
};
using GpuImagePtr = std::shared_ptr<GpuImage>;

class GpuShader {
public:
    struct Impl;
    explicit GpuShader(std::unique_ptr<Impl> impl);
    ~GpuShader();
    GpuShader(const GpuShader&) = delete;
    GpuShader& operator=(const GpuShader&) = delete;

    GpuStage stage() const;
    std::span<const GpuShaderInput> inputs() const;
    std::span<const GpuShaderBinding> bindings() const;
    uint64_t id() const; // unique in the process; pipelines are keyed by it
    Impl& impl() const { return *data; }
private:
    std::unique_ptr<Impl> data;
};
using GpuShaderPtr = std::shared_ptr<GpuShader>;

class GpuBlendState {
public:
    GpuBlendState(const GpuBlendDesc& desc, uint64_t id) : desc(desc), id(id) {}
    const GpuBlendDesc desc;
    const uint64_t id;
};

class GpuRasterizerState {
public:
    GpuRasterizerState(const GpuRasterizerDesc& desc, uint64_t id) : desc(desc), id(id) {}
    const GpuRasterizerDesc desc;
    const uint64_t id;
};

class GpuSampler {
public:
    struct Impl;
    explicit GpuSampler(std::unique_ptr<Impl> impl);
    ~GpuSampler();
    GpuSampler(const GpuSampler&) = delete;
    GpuSampler& operator=(const GpuSampler&) = delete;
    Impl& impl() const { return *data; }
private:
    std::unique_ptr<Impl> data;
};

// Per-draw constants: the bytes are copied into the context's ring when a draw or dispatch
// uses them, so updating between passes behaves like a Direct3D constant buffer. A bound
// buffer's bytes stay with the context until it is unbound, even when the buffer goes.
class GpuConstantBuffer {
public:
    using Bytes = std::shared_ptr<std::vector<uint8_t>>;
    explicit GpuConstantBuffer(uint32_t size) : bytes(std::make_shared<std::vector<uint8_t>>(size)) {}
    void update(const void* data);
    uint32_t size() const { return static_cast<uint32_t>(bytes->size()); }
    const uint8_t* data() const { return bytes->data(); }
    const Bytes& shared() const { return bytes; }
private:
    Bytes bytes;
};

} // namespace Platform
