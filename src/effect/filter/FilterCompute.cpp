#include "effect/filter/FilterCompute.h"

#include <algorithm>

#include "media/Direct3DService.h"

namespace Effect::FilterCompute {

void dispatchLines(Media::ComputeShader& shader, Media::ConstantBufferCommon& constants, const void* data,
    std::initializer_list<Media::ResourceBuffer*> inputs, std::initializer_list<Media::ResourceBuffer*> targets,
    uint32_t lines, uint32_t linesPerGroup, uint32_t stretches)
{
    if (lines == 0 || stretches == 0)
        return;
    auto& direct3D = Media::Direct3DService::Get();
    auto& context = direct3D.context();
    // The constants and bindings belong to this dispatch until it is recorded.
    auto lock = context.lock();
    constants.update(data);
    context.setComputeConstantBuffer(0, &constants.get());
    uint32_t slot = 0;
    for (Media::ResourceBuffer* input : inputs) {
        if (input && input->hasTexture()) {
            input->createShaderResourceView();
            context.setComputeTexture(slot, input->getTexture());
        }
        ++slot;
    }
    uint32_t storage = 0;
    for (Media::ResourceBuffer* target : targets) {
        if (target && target->hasTexture())
            direct3D.setComputeUnorderedAccessView(storage, *target);
        ++storage;
    }
    shader.dispatch((lines + linesPerGroup - 1) / linesPerGroup, stretches, 1);
    for (uint32_t i = 0; i < slot; ++i)
        context.setComputeTexture(i, nullptr);
    for (uint32_t i = 0; i < storage; ++i)
        context.setComputeStorageImage(i, nullptr);
    context.setComputeConstantBuffer(0, nullptr);
}

uint32_t stretches(uint32_t length, uint32_t lead)
{
    constexpr uint32_t kShortest = 128, kMost = 64;
    const uint32_t shortest = std::max(kShortest, 4 * std::min(lead, 1u << 20));
    return std::clamp<uint32_t>(length / shortest, 1, kMost);
}

} // namespace Effect::FilterCompute
