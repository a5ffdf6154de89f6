#pragma once
// The immediate context: one thread at a time records GPU work through it. Calls take its
// lock themselves; a sequence that must not interleave with another thread (a whole pass)
// holds lock() around it. Commands are batched and submitted at flush() and at read-back;
// the layer puts the barriers between them. Binding slots follow the HLSL registers
// (t, s, b, u), separately for drawing and for compute, as in Direct3D 11. A clear, and a
// copy of a whole image into another of its shape, are recorded only when something needs
// the texels: on a software device every pass over a picture is paid in processor time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/gpu/GpuObjects.h"

namespace Platform {

class GpuContext {
public:
    struct Impl;
    explicit GpuContext(Impl& impl) : data(impl) {}
    GpuContext(const GpuContext&) = delete;
    GpuContext& operator=(const GpuContext&) = delete;

    std::unique_lock<std::recursive_mutex> lock();

    // Drawing state.
    // The only render target (or none) with its viewport (0, 0, width, height); storage images
    // may be bound beside it from slot 1 on with setStorageImage.
    void setRenderTarget(GpuImage* target);
    void setTexture(uint32_t slot, GpuImage* image);
    void setSampler(uint32_t slot, GpuSampler* sampler);
    void setConstantBuffer(uint32_t slot, const GpuConstantBuffer* buffer);
    void setStorageImage(uint32_t slot, GpuImage* image);
    void setVertexShader(GpuShader* shader, const GpuInputLayout* layout);
    void setPixelShader(GpuShader* shader);
    // The value of the pixel shader's specialisation constant 0 for the draws that follow
    // (0 unless set). Shaders that declare it compile the branch it rules out away, which
    // matters on a software rasteriser that runs every branch of a shader.
    void setPixelConstant(uint32_t value);
    // factor null: (1, 1, 1, 1).
    void setBlendState(const GpuBlendState* state, const float* factor);
    void setRasterizerState(const GpuRasterizerState* state);
    // Copies the vertices into the ring now; the draw reads that copy.
    void setVertices(const void* data, uint32_t vertexCount, uint32_t stride, GpuTopology topology);
    void draw(uint32_t vertexCount, uint32_t firstVertex = 0);
    // The same for geometry the caller knows covers the whole target (a quad over all of it).
    // When the draw then replaces every texel (no blending, every channel written, solid and
    // unculled, a shader that never leaves a pixel), the target's waiting clear or copy is
    // left out: the draw writes over all of it.
    void drawCovering(uint32_t vertexCount, uint32_t firstVertex = 0);

    // Compute state.
    void setComputeShader(GpuShader* shader);
    void setComputeTexture(uint32_t slot, GpuImage* image);
    void setComputeConstantBuffer(uint32_t slot, const GpuConstantBuffer* buffer);
    void setComputeStorageImage(uint32_t slot, GpuImage* image);
    void dispatch(uint32_t x, uint32_t y, uint32_t z);

    // Transfers.
    void clear(GpuImage& image, const float rgba[4]);
    // Copies the rectangle (sx, sy, w, h) of source to (dx, dy) of destination. Refused (false,
    // nothing recorded) unless the rectangle lies inside both images and both have one sample.
    bool copyRegion(GpuImage& destination, uint32_t dx, uint32_t dy, GpuImage& source, uint32_t sx, uint32_t sy,
        uint32_t w, uint32_t h);
    // Resolves a multisampled image into a single-sample one of the same size and format.
    void resolve(GpuImage& destination, GpuImage& source);
    // Rows of gpuFormatRowTexels x texel bytes, pitch apart.
    void upload(GpuImage& image, const void* pixels, uint32_t pitch);
    // The same with the rows written by fill straight into the staging memory (rowBytes
    // apart, one row's bytes each), so a conversion on the CPU needs no copy of its own. On a
    // software device, when no command waiting to run uses the image, fill writes the image's
    // own rows and there is no transfer at all.
    using RowsFill = std::function<void(uint8_t* rows, size_t rowBytes)>;
    void uploadWith(GpuImage& image, const RowsFill& fill);
    // Runs everything recorded so far and copies the image out; single-sample images only.
    void readBack(GpuImage& image, void* pixels, uint32_t pitch);
    // The same with the rows handed to use where the copy landed (rowBytes apart), valid only
    // during the call.
    using RowsUse = std::function<void(const uint8_t* rows, size_t rowBytes)>;
    void readBackWith(GpuImage& image, const RowsUse& use);

    // True while nothing but a clear to transparent black (0, 0, 0, 0) has been recorded into
    // the image since it was made or last cleared otherwise: what a draw over it would
    // blend with is known to be nothing.
    bool holdsOnlyClear(GpuImage& image);
    // The same for a rectangle of the image: region copies into an image holding only the
    // clear keep the rest of it so (tiles copied side by side into a cleared frame).
    bool holdsOnlyClear(GpuImage& image, uint32_t x, uint32_t y, uint32_t width, uint32_t height);

    // Submits what is recorded and waits for it.
    void flush();

    // What the context has recorded and run so far, for the benches that show what a frame
    // is made of. On a software device every barrier and every submission is a wait for all
    // of its threads.
    struct Statistics {
        uint64_t draws = 0;
        uint64_t dispatches = 0;
        uint64_t transfers = 0; // clears, copies, resolves, uploads and read-backs recorded
        uint64_t barriers = 0;
        uint64_t submits = 0;
        uint64_t storageReads = 0; // draws and dispatches run in a storage-read form
    };
    Statistics statistics();

private:
    Impl& data;
};

} // namespace Platform
