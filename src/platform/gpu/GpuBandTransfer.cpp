// Read-backs in bands: the first band's copy runs with the work recorded before it, every
// other band's is a submission with a fence of its own, all queued at once, so the device
// copies them back to back while the processor converts the bands that have landed. A whole
// picture then costs about its copy and one band's conversion, not the two one after the other.
#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuInternal.h"

namespace Platform {

GpuContext::Impl::TransferBand GpuContext::Impl::submitBand(const std::function<void(VkCommandBuffer)>& record)
{
    TransferBand band;
    if (!idleBands.empty()) {
        band = idleBands.back();
        idleBands.pop_back();
    } else {
        VkCommandBufferAllocateInfo allocate{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        allocate.commandPool = pool;
        allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        allocate.commandBufferCount = 1;
        checkVk(vkAllocateCommandBuffers(device.device, &allocate, &band.commands), "vkAllocateCommandBuffers");
        VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        if (vkCreateFence(device.device, &fenceInfo, nullptr, &band.fence) != VK_SUCCESS) {
            vkFreeCommandBuffers(device.device, pool, 1, &band.commands);
            throw std::runtime_error("vkCreateFence failed");
        }
    }
    try {
        // The pool resets a buffer when recording begins again.
        VkCommandBufferBeginInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        checkVk(vkBeginCommandBuffer(band.commands, &info), "vkBeginCommandBuffer");
        record(band.commands);
        checkVk(vkEndCommandBuffer(band.commands), "vkEndCommandBuffer");
        VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &band.commands;
        checkVk(vkQueueSubmit(device.queue, 1, &submit, band.fence), "vkQueueSubmit");
    } catch (...) {
        idleBands.push_back(band);
        throw;
    }
    ++counts.submits;
    return band;
}

void GpuContext::Impl::finishBand(TransferBand band)
{
    vkWaitForFences(device.device, 1, &band.fence, VK_TRUE, UINT64_MAX);
    vkResetFences(device.device, 1, &band.fence);
    std::lock_guard lock(mutex);
    idleBands.push_back(band);
}

void GpuContext::readBackBanded(GpuImage& image, uint32_t bandRows, const BandedUse& use)
{
    auto& r = *image.impl().resource;
    const VkDeviceSize row = VkDeviceSize(r.texelWidth) * r.format->texelBytes;
    const uint32_t height = r.height;
    bandRows = std::clamp(bandRows, 1u, std::max(height, 1u));
    auto copyBand = [&](VkCommandBuffer commands, VkBuffer buffer, uint32_t first) {
        VkBufferImageCopy region{};
        region.bufferOffset = row * first;
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageOffset = {0, int32_t(first), 0};
        region.imageExtent = {r.texelWidth, std::min(bandRows, height - first), 1};
        vkCmdCopyImageToBuffer(commands, r.image, VK_IMAGE_LAYOUT_GENERAL, buffer, 1, &region);
    };
    HostBuffer rows;
    // The other bands, in row order, waited for before the rows are given up.
    struct Bands {
        GpuContext::Impl& data;
        std::vector<GpuContext::Impl::TransferBand> running;
        ~Bands()
        {
            for (auto& band : running)
                data.finishBand(band);
        }
    };
    auto bands = std::make_unique<Bands>(Bands{data, {}});
    {
        std::lock_guard lock(data.mutex);
        if (r.samples != 1)
            throw std::runtime_error("read-back refused (multisampled image)");
        data.settle(&r);
        const VkDeviceSize size = row * height;
        if (data.readback.size < size) {
            data.submitAndWait();
            data.device.destroyHostBuffer(data.readback);
            data.readback = data.device.makeHostBuffer(size, VK_BUFFER_USAGE_TRANSFER_DST_BIT, true);
        }
        data.endRendering();
        data.barrier();
        copyBand(data.begin(), data.readback.buffer, 0);
        ++data.counts.transfers;
        data.pendingWrites = true;
        data.submitAndWait();
        // The rows are the caller's while use runs, without the lock: the memory use writes
        // may be a plugin's, and a fault there must not leave the context locked. A read-back
        // on another thread meanwhile makes a buffer of its own.
        rows = std::exchange(data.readback, HostBuffer{});
        try {
            for (uint32_t first = bandRows; first < height; first += bandRows)
                bands->running.push_back(data.submitBand(
                    [&](VkCommandBuffer commands) { copyBand(commands, rows.buffer, first); }));
        } catch (...) {
            bands.reset();
            data.device.destroyHostBuffer(rows);
            throw;
        }
    }
    // The buffer stays for the next frame unless it was made for an outsized picture or
    // another took its place meanwhile; the bands still copying into it finish first.
    struct Return {
        GpuContext::Impl& data;
        HostBuffer& rows;
        std::unique_ptr<Bands>& bands;
        ~Return()
        {
            bands.reset();
            std::lock_guard lock(data.mutex);
            if (data.readback.buffer || rows.size > kContextRingSize * 4)
                data.device.destroyHostBuffer(rows);
            else
                data.readback = rows;
        }
    } back{data, rows, bands};
    // Bands land in order; a wait is one fence query once they have.
    std::atomic<uint32_t> landedBands{1};
    const RowsLanded landed = [&](uint32_t endRow) {
        const uint32_t needed = (std::min(endRow, height) + bandRows - 1) / bandRows;
        uint32_t have = landedBands.load(std::memory_order_acquire);
        while (have < needed) {
            VkFence fence = bands->running[have - 1].fence;
            vkWaitForFences(data.device.device, 1, &fence, VK_TRUE, UINT64_MAX);
            landedBands.compare_exchange_strong(have, have + 1, std::memory_order_acq_rel);
            have = landedBands.load(std::memory_order_acquire);
        }
    };
    use(rows.mapped, row, landed);
}

} // namespace Platform
