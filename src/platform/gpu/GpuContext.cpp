#include "platform/gpu/GpuContext.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/gpu/GpuInternal.h"
#include "platform/os/RowWorkers.h"

namespace Platform {
namespace {

constexpr VkDeviceSize kRingSize = 64ull << 20;
constexpr VkDeviceSize kZeroBytes = 4096; // constants of an unbound slot read as zero

ImageResource* resourceOf(GpuImage* image)
{
    return image ? image->impl().resource.get() : nullptr;
}

// One binding slot set under the context's lock.
template <class Slot, class Value>
void assign(std::recursive_mutex& mutex, Slot& slot, Value value)
{
    std::lock_guard lock(mutex);
    slot = value;
}

// A copy into an image that holds only the clear: its rectangle joins those written since,
// merged with a neighbour it continues (same rows side by side, or same columns one under
// the other), so a grid of tiles copied in reading order stays two rectangles. Past a few
// the image counts as written all over, which only costs later draws their shortcut.
void noteCopied(ImageResource& image, ImageResource::Rect rect)
{
    constexpr size_t kMaxRects = 8;
    if (!image.onlyCleared)
        return;
    auto& rects = image.copiedSinceClear;
    for (size_t i = 0; i < rects.size();) {
        const auto& c = rects[i];
        const bool sameRows = c.y == rect.y && c.height == rect.height;
        const bool sameColumns = c.x == rect.x && c.width == rect.width;
        if (sameRows && (c.x + c.width == rect.x || rect.x + rect.width == c.x)) {
            rect = {std::min(c.x, rect.x), c.y, c.width + rect.width, c.height};
        } else if (sameColumns && (c.y + c.height == rect.y || rect.y + rect.height == c.y)) {
            rect = {c.x, std::min(c.y, rect.y), c.width, c.height + rect.height};
        } else {
            ++i;
            continue;
        }
        // The joined rectangle may now continue another one.
        rects.erase(rects.begin() + std::ptrdiff_t(i));
        i = 0;
    }
    rects.push_back(rect);
    if (rects.size() > kMaxRects) {
        image.onlyCleared = false;
        rects.clear();
    }
}

} // namespace

GpuContext::Impl::Impl(GpuDevice::Impl& device) : device(device)
{
    VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = device.queueFamily;
    checkVk(vkCreateCommandPool(device.device, &poolInfo, nullptr, &pool), "vkCreateCommandPool");
    VkCommandBufferAllocateInfo allocate{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    allocate.commandPool = pool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    checkVk(vkAllocateCommandBuffers(device.device, &allocate, &commands), "vkAllocateCommandBuffers");
    VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    checkVk(vkCreateFence(device.device, &fenceInfo, nullptr, &fence), "vkCreateFence");
    ring = device.makeHostBuffer(kRingSize,
        VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, false);
    std::memset(ring.mapped, 0, kZeroBytes);
    ringOffset = kZeroBytes;
}

GpuContext::Impl::~Impl()
{
    flush();
    for (auto& r : retiring)
        device.destroyImage(*r);
    for (auto& b : stagingBuffers)
        device.destroyHostBuffer(b);
    device.destroyHostBuffer(ring);
    device.destroyHostBuffer(readback);
    vkDestroyFence(device.device, fence, nullptr);
    vkDestroyCommandPool(device.device, pool, nullptr);
}

VkCommandBuffer GpuContext::Impl::begin()
{
    if (!recording) {
        VkCommandBufferBeginInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        checkVk(vkBeginCommandBuffer(commands, &info), "vkBeginCommandBuffer");
        recording = true;
    }
    return commands;
}

// Every image stays in the general layout, so one memory barrier orders a command after
// whatever wrote before it.
void GpuContext::Impl::barrier()
{
    if (!pendingWrites)
        return;
    VkMemoryBarrier memory{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    memory.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    memory.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vkCmdPipelineBarrier(begin(), VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1,
        &memory, 0, nullptr, 0, nullptr);
    pendingWrites = false;
    ++counts.barriers;
}

void GpuContext::Impl::makeGeneral(ImageResource& image)
{
    std::lock_guard lock(mutex);
    endRendering();
    use(&image);
    VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    b.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    b.newLayout = VK_IMAGE_LAYOUT_GENERAL;
    b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = image.image;
    b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vkCmdPipelineBarrier(begin(), VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr,
        0, nullptr, 1, &b);
}

void GpuContext::Impl::endRendering()
{
    if (renderingOpen) {
        vkCmdEndRendering(commands);
        renderingOpen = false;
        renderingTarget = nullptr;
    }
}

void GpuContext::Impl::beginRendering(const float* clearColour)
{
    barrier();
    VkRenderingAttachmentInfo attachment{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    attachment.imageView = target->plainView;
    attachment.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
    attachment.loadOp = clearColour ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    if (clearColour)
        std::memcpy(attachment.clearValue.color.float32, clearColour, sizeof attachment.clearValue.color.float32);
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    info.renderArea = {{0, 0}, {target->texelWidth, target->height}};
    info.layerCount = 1;
    info.colorAttachmentCount = 1;
    info.pColorAttachments = &attachment;
    vkCmdBeginRendering(begin(), &info);
    renderingOpen = true;
    renderingTarget = target;
    renderingUsedStorage = false;
}

void GpuContext::Impl::reserve(VkDeviceSize bytes)
{
    const VkDeviceSize slack = 256;
    // The pictures given up while commands are recorded wait for them to run. A long run of
    // commands (a chain of filters, each growing the picture) would keep every picture it
    // made until the end: past this much, what is recorded runs first and they go.
    constexpr VkDeviceSize kRetiringLimit = 1ull << 30;
    if (ringOffset + bytes + slack <= ring.size && retiringBytes <= kRetiringLimit)
        return;
    submitAndWait();
    if (kZeroBytes + bytes + slack > ring.size) {
        device.destroyHostBuffer(ring);
        ring = device.makeHostBuffer(bytes + slack + kZeroBytes + kRingSize / 4,
            VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
            false);
        std::memset(ring.mapped, 0, kZeroBytes);
    }
}

VkDeviceSize GpuContext::Impl::allocate(VkDeviceSize size, VkDeviceSize alignment)
{
    VkDeviceSize at = (ringOffset + alignment - 1) / alignment * alignment;
    if (at + size > ring.size) {
        reserve(size + alignment);
        at = (ringOffset + alignment - 1) / alignment * alignment;
    }
    ringOffset = at + size;
    return at;
}

VkDeviceSize GpuContext::Impl::constantBytes(const PipelineLayout& layout, const Stage& stage) const
{
    VkDeviceSize total = 0;
    for (const auto& b : layout.bindings)
        if (b.kind == GpuBindingKind::UniformBuffer)
            for (uint32_t i = 0; i < b.count; ++i) {
                const uint32_t slot = b.binding + i - kGpuConstantBinding;
                const auto* c = slot < stage.constants.size() ? stage.constants[slot].get() : nullptr;
                total += (c ? c->size() : 0) + device.limits.minUniformBufferOffsetAlignment;
            }
    return total;
}

void GpuContext::Impl::submitAndWait()
{
    runRecordedMeanwhile({});
    ringOffset = kZeroBytes;
    for (auto& b : stagingBuffers)
        device.destroyHostBuffer(b);
    stagingBuffers.clear();
    for (VkPipeline p : retiredPipelines)
        vkDestroyPipeline(device.device, p, nullptr);
    retiredPipelines.clear();
    for (auto& l : retiredLayouts)
        device.destroyLayout(l);
    retiredLayouts.clear();
    auto done = std::move(retiring);
    retiring.clear();
    retiringBytes = 0;
    for (auto& r : done)
        device.pool(std::move(r));
}

void GpuContext::Impl::runRecordedMeanwhile(const std::function<void()>& work)
{
    endRendering();
    pendingWrites = false;
    if (!recording) {
        if (work)
            work();
        return;
    }
    checkVk(vkEndCommandBuffer(commands), "vkEndCommandBuffer");
    recording = false;
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    checkVk(vkQueueSubmit(device.queue, 1, &submit, fence), "vkQueueSubmit");
    ++counts.submits;
    // The commands are waited for however work ends: the command buffer is recorded again next.
    std::exception_ptr failure;
    if (work) {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    const VkResult waited = vkWaitForFences(device.device, 1, &fence, VK_TRUE, UINT64_MAX);
    vkResetFences(device.device, 1, &fence);
    vkResetCommandBuffer(commands, 0);
    ++recordingNumber;
    if (failure)
        std::rethrow_exception(failure);
    checkVk(waited, "vkWaitForFences");
}

void GpuContext::Impl::flush()
{
    std::lock_guard lock(mutex);
    submitAndWait();
}

void GpuContext::Impl::forget(ImageResource* r)
{
    if (renderingTarget == r)
        endRendering();
    if (target == r)
        target = nullptr;
    for (Stage* stage : {&graphics, &compute}) {
        for (auto& t : stage->textures)
            if (t == r)
                t = nullptr;
        for (auto& u : stage->storage)
            if (u == r)
                u = nullptr;
    }
}

void GpuContext::Impl::forgetShader(const GpuShader* shader)
{
    std::lock_guard lock(mutex);
    for (GpuShader** bound : {&vertexShader, &pixelShader, &computeShader})
        if (*bound == shader)
            *bound = nullptr;
}

void GpuContext::Impl::forgetSampler(const GpuSampler* sampler)
{
    std::lock_guard lock(mutex);
    for (auto& bound : samplers)
        if (bound == sampler)
            bound = nullptr;
}

void GpuContext::Impl::retire(std::unique_ptr<ImageResource> resource)
{
    std::lock_guard lock(mutex);
    forget(resource.get());
    // The copies waiting on it get their texels now; its own pending work no one can see,
    // so whoever takes it from the pool next must not trust what it seemed to hold.
    beforeWrite(resource.get(), true);
    resource->onlyCleared = false;
    resource->copiedSinceClear.clear();
    if (recording) {
        retiringBytes += resource->bytes;
        retiring.push_back(std::move(resource));
    } else
        device.pool(std::move(resource));
}

bool GpuContext::Impl::clearsAsAttachment(const ImageResource& image) const
{
    // Below this many texels the fill costs less than a rendering's start and end.
    constexpr uint64_t kFewestTexels = 256 * 256;
    return device.hostImages && image.renderable && image.samples == 1 && image.plainView && !image.format->halfWidth
        && uint64_t(image.texelWidth) * image.height >= kFewestTexels;
}

void GpuContext::Impl::clearResource(ImageResource& image, const float rgba[4])
{
    std::lock_guard lock(mutex);
    endRendering();
    barrier();
    VkClearColorValue color;
    std::memcpy(color.float32, rgba, sizeof(color.float32));
    if (clearsAsAttachment(image)) {
        // A software device fills a transfer clear on its one command thread but an
        // attachment's clear tile by tile on all its drawing threads: a large picture it can
        // draw into is cleared as one.
        VkRenderingAttachmentInfo attachment{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
        attachment.imageView = image.plainView;
        attachment.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachment.clearValue.color = color;
        VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
        info.renderArea = {{0, 0}, {image.texelWidth, image.height}};
        info.layerCount = 1;
        info.colorAttachmentCount = 1;
        info.pColorAttachments = &attachment;
        vkCmdBeginRendering(begin(), &info);
        vkCmdEndRendering(commands);
    } else {
        VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        vkCmdClearColorImage(begin(), image.image, VK_IMAGE_LAYOUT_GENERAL, &color, 1, &range);
    }
    use(&image);
    ++counts.transfers;
    pendingWrites = true;
    image.onlyCleared = true;
    if (rgba != image.clearColour.data())
        std::memcpy(image.clearColour.data(), rgba, sizeof image.clearColour);
    image.copiedSinceClear.clear();
    image.clearPending = false;
}

void GpuContext::Impl::settle(ImageResource* image)
{
    if (!image)
        return;
    if (image->clearPending)
        clearResource(*image, image->clearColour.data());
    if (ImageResource* source = image->copyOf) {
        detachCopy(*image);
        recordCopy(*image, 0, 0, *source, 0, 0, image->texelWidth, image->height);
    }
}

void GpuContext::Impl::detachCopy(ImageResource& image)
{
    if (ImageResource* source = std::exchange(image.copyOf, nullptr))
        std::erase(source->copies, &image);
}

void GpuContext::Impl::beforeWrite(ImageResource* image, bool whole)
{
    if (!image)
        return;
    for (ImageResource* copy : std::exchange(image->copies, {})) {
        copy->copyOf = nullptr;
        recordCopy(*copy, 0, 0, *image, 0, 0, copy->texelWidth, copy->height);
    }
    if (whole) {
        image->clearPending = false;
        detachCopy(*image);
    } else
        settle(image);
}

bool GpuContext::Impl::copyInMemory(ImageResource& dst, uint32_t dx, uint32_t dy, ImageResource& src, uint32_t sx,
    uint32_t sy, uint32_t w, uint32_t h)
{
    // A command recorded and not yet run that reads or writes either image must see them as
    // they are now, and images waiting to be copies of the destination must get what it holds
    // now: those copies are recorded.
    if (!dst.mapped || !src.mapped || &dst == &src || dst.usedInRecording == recordingNumber
        || src.usedInRecording == recordingNumber || !dst.copies.empty() || dst.format != src.format)
        return false;
    const size_t texel = dst.format->texelBytes;
    const size_t bytes = size_t(w) * texel;
    uint8_t* to = dst.mapped + dst.rowPitch * dy + texel * dx;
    const uint8_t* from = src.mapped + src.rowPitch * sy + texel * sx;
    auto copy = [&] {
        RowWorkers::run(w, h, true, [&](uint32_t first, uint32_t end) {
            for (uint32_t y = first; y < end; ++y)
                std::memcpy(to + dst.rowPitch * y, from + src.rowPitch * y, bytes);
        });
    };
    // The commands recorded before touch neither picture: a large copy is made while the
    // device runs them (a frame's filters, recorded before its first picture is drawn over).
    constexpr uint64_t kOverlappedTexels = 256 * 1024;
    if (uint64_t(w) * h >= kOverlappedTexels)
        runRecordedMeanwhile(copy);
    else
        copy();
    ++counts.transfers;
    return true;
}

void GpuContext::Impl::recordCopy(ImageResource& dst, uint32_t dx, uint32_t dy, ImageResource& src, uint32_t sx,
    uint32_t sy, uint32_t w, uint32_t h)
{
    // On a software device a copy command runs on its one command thread while its drawing
    // threads wait; made here, a large copy is shared by the row helpers, and the device's
    // threads are not woken for it.
    if (copyInMemory(dst, dx, dy, src, sx, sy, w, h))
        return;
    endRendering();
    barrier();
    VkImageCopy region{};
    region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.dstSubresource = region.srcSubresource;
    region.srcOffset = {int32_t(sx), int32_t(sy), 0};
    region.dstOffset = {int32_t(dx), int32_t(dy), 0};
    region.extent = {w, h, 1};
    vkCmdCopyImage(begin(), src.image, VK_IMAGE_LAYOUT_GENERAL, dst.image, VK_IMAGE_LAYOUT_GENERAL, 1, &region);
    use(&src);
    use(&dst);
    ++counts.transfers;
    pendingWrites = true;
}

void GpuContext::Impl::pushDescriptors(VkPipelineBindPoint point, const PipelineLayout& layout, const Stage& stage,
    bool withSamplers)
{
    if (layout.bindings.empty())
        return;
    std::vector<VkWriteDescriptorSet> writes;
    std::vector<VkDescriptorImageInfo> images;
    std::vector<VkDescriptorBufferInfo> buffers;
    size_t imageCount = 0, bufferCount = 0;
    for (const auto& b : layout.bindings)
        (b.kind == GpuBindingKind::UniformBuffer ? bufferCount : imageCount) += b.count;
    images.reserve(imageCount);
    buffers.reserve(bufferCount);

    auto samplerAt = [&](uint32_t slot) {
        GpuSampler* s = withSamplers && slot < samplers.size() ? samplers[slot] : nullptr;
        return s ? s->impl().sampler : device.dummySampler;
    };
    for (const auto& b : layout.bindings) {
        VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        w.dstBinding = b.binding;
        w.descriptorCount = b.count;
        const size_t first = b.kind == GpuBindingKind::UniformBuffer ? buffers.size() : images.size();
        for (uint32_t i = 0; i < b.count; ++i) {
            const uint32_t n = b.binding + i;
            switch (b.kind) {
            case GpuBindingKind::SampledImage:
            case GpuBindingKind::CombinedImageSampler: {
                const uint32_t slot = n % kGpuSamplerBinding;
                ImageResource* r = readOf(slot < stage.textures.size() ? stage.textures[slot] : nullptr);
                VkImageView view = r && r->sampledView ? r->sampledView : device.dummyImage->sampledView;
                images.push_back({samplerAt(slot), view, VK_IMAGE_LAYOUT_GENERAL});
                w.descriptorType = b.kind == GpuBindingKind::SampledImage ? VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE
                                                                         : VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
                break;
            }
            case GpuBindingKind::Sampler:
                images.push_back({samplerAt(n - kGpuSamplerBinding), VK_NULL_HANDLE, VK_IMAGE_LAYOUT_GENERAL});
                w.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
                break;
            case GpuBindingKind::UniformBuffer: {
                const uint32_t slot = n - kGpuConstantBinding;
                const auto* c = slot < stage.constants.size() ? stage.constants[slot].get() : nullptr;
                if (c && !c->empty()) {
                    const VkDeviceSize at = allocate(c->size(), device.limits.minUniformBufferOffsetAlignment);
                    std::memcpy(ring.mapped + at, c->data(), c->size());
                    buffers.push_back({ring.buffer, at, c->size()});
                } else
                    buffers.push_back({ring.buffer, 0, kZeroBytes});
                w.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
                break;
            }
            case GpuBindingKind::StorageImage: {
                // A texture slot read as a storage image by a shader's storage-read form.
                const bool texture = n < kGpuSamplerBinding;
                const uint32_t slot = texture ? n : n - kGpuStorageBinding;
                ImageResource* r = texture ? readOf(stage.textures[slot])
                    : slot < stage.storage.size()  ? stage.storage[slot]
                                                   : nullptr;
                // Read-only pictures are storage images only for the reads.
                const bool bindable = r && r->storage && (texture || r->renderable);
                VkImageView view = bindable ? r->plainView : device.dummyImage->plainView;
                images.push_back({VK_NULL_HANDLE, view, VK_IMAGE_LAYOUT_GENERAL});
                w.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
                break;
            }
            }
        }
        if (b.kind == GpuBindingKind::UniformBuffer)
            w.pBufferInfo = buffers.data() + first;
        else
            w.pImageInfo = images.data() + first;
        writes.push_back(w);
    }
    device.pushDescriptorSet(begin(), point, layout.layout, 0, static_cast<uint32_t>(writes.size()), writes.data());
}

// ---- the public face ----------------------------------------------------------------------

std::unique_lock<std::recursive_mutex> GpuContext::lock() { return std::unique_lock(data.mutex); }

void GpuContext::setRenderTarget(GpuImage* image)
{
    std::lock_guard lock(data.mutex);
    ImageResource* r = resourceOf(image);
    if (r && !r->renderable)
        throw std::runtime_error("render target of a read-only format");
    // A different target closes the open rendering at its first draw.
    data.target = r;
}

void GpuContext::setTexture(uint32_t slot, GpuImage* image)
{
    assign(data.mutex, data.graphics.textures.at(slot), resourceOf(image));
}

void GpuContext::setSampler(uint32_t slot, GpuSampler* sampler)
{
    assign(data.mutex, data.samplers.at(slot), sampler);
}

void GpuContext::setConstantBuffer(uint32_t slot, const GpuConstantBuffer* buffer)
{
    assign(data.mutex, data.graphics.constants.at(slot), buffer ? buffer->shared() : nullptr);
}

void GpuContext::setStorageImage(uint32_t slot, GpuImage* image)
{
    std::lock_guard lock(data.mutex);
    data.graphics.storage.at(slot) = resourceOf(image);
    // A storage image written by one draw is read by the next only across a barrier.
    data.endRendering();
}

void GpuContext::setVertexShader(GpuShader* shader, const GpuInputLayout* layout)
{
    std::lock_guard lock(data.mutex);
    data.vertexShader = shader;
    data.inputLayout = layout ? *layout : GpuInputLayout{};
}

void GpuContext::setPixelShader(GpuShader* shader)
{
    assign(data.mutex, data.pixelShader, shader);
}

void GpuContext::setPixelConstant(uint32_t value)
{
    std::lock_guard lock(data.mutex);
    data.pixelConstant = value;
}

void GpuContext::setBlendState(const GpuBlendState* state, const float* factor)
{
    std::lock_guard lock(data.mutex);
    data.blend = state ? state->desc : GpuBlendDesc{};
    if (factor)
        std::memcpy(data.blendFactor.data(), factor, sizeof(float) * 4);
    else
        data.blendFactor = {1, 1, 1, 1};
}

void GpuContext::setRasterizerState(const GpuRasterizerState* state)
{
    assign(data.mutex, data.rasterizer, state ? state->desc : GpuRasterizerDesc{});
}

void GpuContext::setVertices(const void* vertices, uint32_t vertexCount, uint32_t stride, GpuTopology topology)
{
    std::lock_guard lock(data.mutex);
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    data.vertices.assign(bytes, bytes + size_t(vertexCount) * stride);
    data.vertexStride = stride;
    data.topology = topology;
}

void GpuContext::draw(uint32_t vertexCount, uint32_t firstVertex)
{
    data.draw(vertexCount, firstVertex, false);
}

void GpuContext::drawCovering(uint32_t vertexCount, uint32_t firstVertex)
{
    data.draw(vertexCount, firstVertex, true);
}

bool GpuContext::Impl::replacesTarget() const
{
    const bool replacing = !blend.enable
        || (blend.src == 2 && blend.dst == 1 && blend.op == 1 && blend.srcAlpha == 2 && blend.dstAlpha == 1
            && blend.opAlpha == 1);
    return replacing && blend.writeMask == 15 && rasterizer.fill == 3 && rasterizer.cull == 1 && pixelShader
        && !pixelShader->impl().reflection.mayLeavePixels;
}

GpuShader* GpuContext::Impl::storageReadsFit(GpuShader* shader, const Stage& stage, const ImageResource* drawnInto)
{
    if (!shader || shader->impl().code.empty())
        return nullptr;
    auto written = [&](const ImageResource* r) {
        return r == drawnInto || std::find(stage.storage.begin(), stage.storage.end(), r) != stage.storage.end();
    };
    std::array<uint32_t, kGpuTextureSlots> formats{};
    for (const auto& b : shader->bindings())
        if (b.kind == GpuBindingKind::SampledImage)
            for (uint32_t i = 0; i < b.count; ++i) {
                const uint32_t slot = b.binding + i;
                if (slot >= kGpuTextureSlots)
                    return nullptr;
                ImageResource* r = readOf(stage.textures[slot]);
                // An unbound slot reads the dummy image, itself a working-format one.
                formats[slot] = r ? storageReadFormat(*r->format) : SpirvImageFormat::kRgba16f;
                if (r && (!r->storage || r->samples != 1 || !formats[slot] || written(r)))
                    return nullptr;
            }
    GpuShader* form = device.storageReadForm(*shader, formats);
    counts.storageReads += form != nullptr;
    return form;
}

uint32_t storageReadFormat(const FormatInfo& format)
{
    const VkComponentMapping& s = format.swizzle;
    if (s.r != VK_COMPONENT_SWIZZLE_IDENTITY || s.g != VK_COMPONENT_SWIZZLE_IDENTITY
        || s.b != VK_COMPONENT_SWIZZLE_IDENTITY || s.a != VK_COMPONENT_SWIZZLE_IDENTITY)
        return 0;
    switch (format.vkFormat) {
    case VK_FORMAT_R16G16B16A16_SFLOAT: return SpirvImageFormat::kRgba16f;
    case VK_FORMAT_R32G32B32A32_SFLOAT: return SpirvImageFormat::kRgba32f;
    case VK_FORMAT_R32_SFLOAT: return SpirvImageFormat::kR32f;
    case VK_FORMAT_R8G8B8A8_UNORM: return SpirvImageFormat::kRgba8;
    default: return 0;
    }
}

void GpuContext::Impl::draw(uint32_t vertexCount, uint32_t firstVertex, bool covering)
{
    std::lock_guard lock(mutex);
    auto& d = *this;
    if (!d.target || !d.vertexShader || vertexCount == 0)
        return;
    const bool fed = !d.inputLayout.attributes.empty();
    if (fed && d.vertices.size() < (size_t(firstVertex) + vertexCount) * d.vertexStride)
        return;
    // The shader's storage-read form while this draw's pipeline and descriptors are chosen.
    struct Swap {
        GpuShader*& bound;
        GpuShader* kept;
        ~Swap() { bound = kept; }
    } swap{d.pixelShader, d.pixelShader};
    if (GpuShader* reads = storageReadsFit(d.pixelShader, d.graphics, d.target); reads)
        d.pixelShader = reads;
    const auto& layout = d.device.pipelineLayout(d.vertexShader, d.pixelShader);
    VkPipeline pipeline = d.device.graphicsPipeline(d, layout);
    // A draw that reads the target (or what it reads through a waiting copy) needs what it
    // holds, so it never stands for a whole new picture.
    bool whole = covering && replacesTarget();
    bool readsTarget = false;
    for (auto* t : d.graphics.textures)
        readsTarget |= t == d.target || d.readOf(t) == d.target;
    whole &= !readsTarget;
    // A clear still waiting on the target is made as the load of the rendering the draw
    // begins, not as a command of its own: on a software device each rendering or transfer is
    // one more wait for all of its drawing threads, however small the picture.
    const bool clearOnLoad = !whole && !readsTarget && d.target->clearPending && !d.target->copyOf;
    if (clearOnLoad)
        d.target->clearPending = false;
    d.beforeWrite(d.target, whole);
    for (auto* u : d.graphics.storage)
        d.beforeWrite(u, false);
    for (auto* t : d.graphics.textures)
        d.settle(d.readOf(t));
    bool storage = false;
    for (auto* u : d.graphics.storage)
        storage |= u != nullptr;
    // Reading the target, or storage written by the draw before, needs a barrier between.
    bool feedback = false;
    for (auto* t : d.graphics.textures)
        feedback |= d.readOf(t) == d.target;
    if (d.renderingOpen
        && (d.renderingTarget != d.target || d.renderingUsedStorage || storage || feedback || clearOnLoad))
        d.endRendering();
    // Constants and vertices go into the ring together; a full ring flushes before either.
    d.reserve(d.constantBytes(layout, d.graphics) + (fed ? d.vertices.size() + 16 : 0));
    VkDeviceSize vertexOffset = 0;
    if (fed) {
        vertexOffset = d.allocate(d.vertices.size(), 16);
        std::memcpy(d.ring.mapped + vertexOffset, d.vertices.data(), d.vertices.size());
    }
    if (!d.renderingOpen)
        d.barrier();
    d.pushDescriptors(VK_PIPELINE_BIND_POINT_GRAPHICS, layout, d.graphics, true);
    if (!d.renderingOpen)
        d.beginRendering(clearOnLoad ? d.target->clearColour.data() : nullptr);
    if (clearOnLoad) {
        ++d.counts.transfers;
        d.target->copiedSinceClear.clear();
    }
    VkCommandBuffer cb = d.commands;
    vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    // A negative height keeps Direct3D's clip space: +y up, the first row at the top.
    const VkViewport viewport{0, float(d.target->height), float(d.target->texelWidth), -float(d.target->height), 0, 1};
    vkCmdSetViewport(cb, 0, 1, &viewport);
    const VkRect2D scissor{{0, 0}, {d.target->texelWidth, d.target->height}};
    vkCmdSetScissor(cb, 0, 1, &scissor);
    vkCmdSetBlendConstants(cb, d.blendFactor.data());
    if (fed)
        vkCmdBindVertexBuffers(cb, 0, 1, &d.ring.buffer, &vertexOffset);
    vkCmdDraw(cb, vertexCount, 1, firstVertex, 0);
    d.use(d.target);
    for (auto* t : d.graphics.textures)
        d.use(d.readOf(t));
    for (auto* u : d.graphics.storage)
        d.use(u);
    ++d.counts.draws;
    d.target->onlyCleared = false;
    for (auto* u : d.graphics.storage)
        if (u)
            u->onlyCleared = false;
    d.renderingUsedStorage |= storage;
    d.pendingWrites = true;
}

void GpuContext::setComputeShader(GpuShader* shader)
{
    assign(data.mutex, data.computeShader, shader);
}

void GpuContext::setComputeTexture(uint32_t slot, GpuImage* image)
{
    assign(data.mutex, data.compute.textures.at(slot), resourceOf(image));
}

void GpuContext::setComputeConstantBuffer(uint32_t slot, const GpuConstantBuffer* buffer)
{
    assign(data.mutex, data.compute.constants.at(slot), buffer ? buffer->shared() : nullptr);
}

void GpuContext::setComputeStorageImage(uint32_t slot, GpuImage* image)
{
    assign(data.mutex, data.compute.storage.at(slot), resourceOf(image));
}

void GpuContext::dispatch(uint32_t x, uint32_t y, uint32_t z)
{
    std::lock_guard lock(data.mutex);
    auto& d = data;
    if (!d.computeShader || x == 0 || y == 0 || z == 0)
        return;
    GpuShader* shader = d.storageReadsFit(d.computeShader, d.compute, nullptr);
    if (!shader)
        shader = d.computeShader;
    const auto& layout = d.device.pipelineLayout(shader, nullptr);
    VkPipeline pipeline = d.device.computePipeline(*shader, layout);
    for (auto* u : d.compute.storage)
        d.beforeWrite(u, false);
    for (auto* t : d.compute.textures)
        d.settle(d.readOf(t));
    d.endRendering();
    d.reserve(d.constantBytes(layout, d.compute));
    d.barrier();
    d.pushDescriptors(VK_PIPELINE_BIND_POINT_COMPUTE, layout, d.compute, true);
    vkCmdBindPipeline(d.commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
    vkCmdDispatch(d.commands, x, y, z);
    for (auto* t : d.compute.textures)
        d.use(d.readOf(t));
    for (auto* u : d.compute.storage)
        d.use(u);
    ++d.counts.dispatches;
    for (auto* u : d.compute.storage)
        if (u)
            u->onlyCleared = false;
    d.pendingWrites = true;
}

void GpuContext::clear(GpuImage& image, const float rgba[4])
{
    std::lock_guard lock(data.mutex);
    auto& r = *image.impl().resource;
    // A buffer made cleared and cleared again by its first user (a frame's work buffers, each
    // camera scope) already holds what the clear would write.
    if (r.onlyCleared && r.copiedSinceClear.empty() && !r.copyOf
        && std::memcmp(r.clearColour.data(), rgba, sizeof r.clearColour) == 0)
        return;
    data.beforeWrite(&r, true);
    r.clearPending = true;
    std::memcpy(r.clearColour.data(), rgba, sizeof r.clearColour);
    r.onlyCleared = true;
    r.copiedSinceClear.clear();
}

bool GpuContext::copyRegion(GpuImage& destination, uint32_t dx, uint32_t dy, GpuImage& source, uint32_t sx,
    uint32_t sy, uint32_t w, uint32_t h)
{
    std::lock_guard lock(data.mutex);
    auto& dst = *destination.impl().resource;
    auto& src = *source.impl().resource;
    auto inside = [](uint64_t at, uint64_t size, uint64_t limit) { return at + size <= limit; };
    if (w == 0 || h == 0 || dst.samples != 1 || src.samples != 1 || dst.format->vkFormat != src.format->vkFormat
        || !inside(sx, w, src.texelWidth) || !inside(sy, h, src.height) || !inside(dx, w, dst.texelWidth)
        || !inside(dy, h, dst.height))
        return false;
    const bool whole = w == dst.texelWidth && h == dst.height;
    if (&src == &dst) {
        data.beforeWrite(&dst, false);
        data.recordCopy(dst, dx, dy, src, sx, sy, w, h);
        dst.onlyCleared = false;
        return true;
    }
    data.beforeWrite(&dst, whole);
    ImageResource* from = data.readOf(&src);
    if (whole && src.clearPending) {
        // A copy of a picture that is one colour is that colour: it stays a pending clear.
        dst.clearPending = true;
        dst.clearColour = src.clearColour;
        dst.onlyCleared = src.onlyCleared;
        dst.copiedSinceClear.clear();
        return true;
    }
    if (whole && sx == 0 && sy == 0 && from->texelWidth == w && from->height == h && from->format == dst.format) {
        // A copy of all of a picture of the same shape: it waits until either is written.
        dst.copyOf = from;
        from->copies.push_back(&dst);
        dst.onlyCleared = from->onlyCleared;
        dst.clearColour = from->clearColour;
        dst.copiedSinceClear = from->copiedSinceClear;
        return true;
    }
    data.settle(from);
    data.recordCopy(dst, dx, dy, *from, sx, sy, w, h);
    if (whole)
        dst.onlyCleared = false;
    else
        noteCopied(dst, {dx, dy, w, h});
    return true;
}

void GpuContext::resolve(GpuImage& destination, GpuImage& source)
{
    std::lock_guard lock(data.mutex);
    auto& dst = *destination.impl().resource;
    auto& src = *source.impl().resource;
    if (dst.width != src.width || dst.height != src.height || dst.samples != 1)
        throw std::runtime_error("vkCmdResolveImage refused (sizes or samples differ)");
    data.settle(&src);
    data.beforeWrite(&dst, true);
    data.endRendering();
    data.barrier();
    if (src.samples == 1 || dst.format->vkFormat != src.format->vkFormat) {
        if (!copyRegion(destination, 0, 0, source, 0, 0, src.texelWidth, src.height))
            throw std::runtime_error("vkCmdCopyImage refused (formats differ)");
        return;
    }
    VkImageResolve region{};
    region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.dstSubresource = region.srcSubresource;
    region.extent = {src.texelWidth, src.height, 1};
    vkCmdResolveImage(data.begin(), src.image, VK_IMAGE_LAYOUT_GENERAL, dst.image, VK_IMAGE_LAYOUT_GENERAL, 1, &region);
    data.use(&src);
    data.use(&dst);
    ++data.counts.transfers;
    dst.onlyCleared = false;
    data.pendingWrites = true;
}

void GpuContext::upload(GpuImage& image, const void* pixels, uint32_t pitch)
{
    const FormatInfo& format = *image.impl().resource->format;
    const uint32_t texelWidth = image.impl().resource->texelWidth;
    const VkDeviceSize row = VkDeviceSize(texelWidth) * (format.alphaOfFour ? 1 : format.texelBytes);
    if (pitch < row)
        throw std::runtime_error("upload refused (pitch shorter than a row)");
    const auto* in = static_cast<const uint8_t*>(pixels);
    if (format.alphaOfFour) {
        uploadWith(image, [&](uint8_t* staging, size_t rowBytes) {
            for (uint32_t y = 0; y < image.height(); ++y) {
                uint8_t* out = staging + rowBytes * y;
                const uint8_t* alpha = in + size_t(pitch) * y;
                for (uint32_t x = 0; x < texelWidth; ++x) {
                    out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = 0;
                    out[4 * x + 3] = alpha[x];
                }
            }
        });
        return;
    }
    uploadWith(image, [&](uint8_t* staging, size_t rowBytes) {
        if (pitch == rowBytes)
            std::memcpy(staging, in, rowBytes * image.height());
        else
            for (uint32_t y = 0; y < image.height(); ++y)
                std::memcpy(staging + rowBytes * y, in + size_t(pitch) * y, rowBytes);
    });
}

void GpuContext::uploadWith(GpuImage& image, const RowsFill& fill)
{
    std::lock_guard lock(data.mutex);
    auto& r = *image.impl().resource;
    const VkDeviceSize row = VkDeviceSize(r.texelWidth) * r.format->texelBytes;
    if (r.mapped && r.rowPitch == row && r.usedInRecording != data.recordingNumber && r.copies.empty()) {
        // Nothing recorded and waiting reads or writes the image, nor reads it through a copy:
        // its rows are written where they live, with no staging memory and no transfer. The
        // next submission makes the writes visible to the commands that follow.
        data.beforeWrite(&r, true);
        r.onlyCleared = false;
        ++data.counts.transfers;
        fill(r.mapped, row);
        return;
    }
    // Pictures up to a 4K frame of the working format go through the ring (which grows to hold
    // one); a larger one gets a staging buffer of its own, freed after the next submission, so
    // one huge upload does not keep a huge ring.
    const VkDeviceSize size = row * r.height;
    VkBuffer source = data.ring.buffer;
    uint8_t* staging = nullptr;
    VkDeviceSize at = 0;
    if (size > kRingSize * 2) {
        data.stagingBuffers.push_back(data.device.makeHostBuffer(size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, false));
        source = data.stagingBuffers.back().buffer;
        staging = data.stagingBuffers.back().mapped;
    } else {
        at = data.allocate(size, 16);
        staging = data.ring.mapped + at;
    }
    fill(staging, row);
    data.beforeWrite(&r, true);
    data.endRendering();
    data.barrier();
    VkBufferImageCopy region{};
    region.bufferOffset = at;
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {r.texelWidth, r.height, 1};
    vkCmdCopyBufferToImage(data.begin(), source, r.image, VK_IMAGE_LAYOUT_GENERAL, 1, &region);
    data.use(&r);
    ++data.counts.transfers;
    r.onlyCleared = false;
    data.pendingWrites = true;
}

void GpuContext::readBack(GpuImage& image, void* pixels, uint32_t pitch)
{
    const FormatInfo& format = *image.impl().resource->format;
    const uint32_t texelWidth = image.impl().resource->texelWidth;
    const VkDeviceSize row = VkDeviceSize(texelWidth) * (format.alphaOfFour ? 1 : format.texelBytes);
    if (pitch < row)
        throw std::runtime_error("read-back refused (pitch shorter than a row)");
    auto* out = static_cast<uint8_t*>(pixels);
    if (format.alphaOfFour) {
        readBackWith(image, [&](const uint8_t* rows, size_t rowBytes) {
            for (uint32_t y = 0; y < image.height(); ++y)
                for (uint32_t x = 0; x < texelWidth; ++x)
                    out[size_t(pitch) * y + x] = rows[rowBytes * y + 4 * x + 3];
        });
        return;
    }
    readBackWith(image, [&](const uint8_t* rows, size_t rowBytes) {
        if (pitch == rowBytes)
            std::memcpy(out, rows, rowBytes * image.height());
        else
            for (uint32_t y = 0; y < image.height(); ++y)
                std::memcpy(out + size_t(pitch) * y, rows + rowBytes * y, rowBytes);
    });
}

void GpuContext::readBackWith(GpuImage& image, const RowsUse& use)
{
    auto& r = *image.impl().resource;
    const VkDeviceSize row = VkDeviceSize(r.texelWidth) * r.format->texelBytes;
    HostBuffer rows;
    bool inPlace = false;
    {
        std::lock_guard lock(data.mutex);
        if (r.samples != 1)
            throw std::runtime_error("read-back refused (multisampled image)");
        data.settle(&r);
        if (r.mapped && r.rowPitch == row) {
            // On a software device the image is rows in mapped memory: once the commands
            // recorded for it have run, its rows are read where they live, with no transfer.
            // Only the image's owner writes it, and it is here reading it.
            if (r.usedInRecording == data.recordingNumber) {
                data.endRendering();
                VkMemoryBarrier memory{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
                memory.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
                memory.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
                vkCmdPipelineBarrier(data.begin(), VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0,
                    1, &memory, 0, nullptr, 0, nullptr);
                ++data.counts.barriers;
                data.submitAndWait();
            }
            inPlace = true;
        } else {
            const VkDeviceSize size = row * r.height;
            if (data.readback.size < size) {
                data.submitAndWait();
                data.device.destroyHostBuffer(data.readback);
                data.readback = data.device.makeHostBuffer(size, VK_BUFFER_USAGE_TRANSFER_DST_BIT, true);
            }
            data.endRendering();
            data.barrier();
            VkBufferImageCopy region{};
            region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            region.imageExtent = {r.texelWidth, r.height, 1};
            vkCmdCopyImageToBuffer(data.begin(), r.image, VK_IMAGE_LAYOUT_GENERAL, data.readback.buffer, 1, &region);
            data.use(&r);
            ++data.counts.transfers;
            data.pendingWrites = true;
            data.submitAndWait();
            // The rows are the caller's while use runs, without the lock: the memory use writes
            // may be a plugin's, and a fault there must not leave the context locked. A read-back
            // on another thread meanwhile makes a buffer of its own.
            rows = std::exchange(data.readback, HostBuffer{});
        }
    }
    if (inPlace) {
        use(r.mapped, row);
        return;
    }
    // The buffer stays for the next frame unless it was made for an outsized picture or
    // another took its place meanwhile.
    struct Return {
        GpuContext::Impl& data;
        HostBuffer& rows;
        ~Return()
        {
            std::lock_guard lock(data.mutex);
            if (data.readback.buffer || rows.size > kRingSize * 4)
                data.device.destroyHostBuffer(rows);
            else
                data.readback = rows;
        }
    } back{data, rows};
    use(rows.mapped, row);
}

bool GpuContext::holdsOnlyClear(GpuImage& image)
{
    // Any rectangle a copy wrote lies inside the image, so the whole image asks for none.
    const auto& r = *image.impl().resource;
    return holdsOnlyClear(image, 0, 0, r.texelWidth, r.height);
}

bool GpuContext::holdsOnlyClear(GpuImage& image, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    std::lock_guard lock(data.mutex);
    const auto& r = *image.impl().resource;
    if (!r.onlyCleared || r.clearColour != std::array<float, 4>{0, 0, 0, 0})
        return false;
    const uint64_t right = uint64_t(x) + width, bottom = uint64_t(y) + height;
    for (const auto& c : r.copiedSinceClear)
        if (x < uint64_t(c.x) + c.width && c.x < right && y < uint64_t(c.y) + c.height && c.y < bottom)
            return false;
    return true;
}

void GpuContext::flush() { data.flush(); }

GpuContext::Statistics GpuContext::statistics()
{
    std::lock_guard lock(data.mutex);
    return data.counts;
}

} // namespace Platform
