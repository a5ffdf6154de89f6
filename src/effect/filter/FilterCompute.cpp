/*
 * Records one compute dispatch over the lines of a picture. Constants, inputs and targets are
 * bound, used and unbound under a single hold of the context lock, so no other pass can change
 * them in between.
 */
#include "effect/filter/FilterCompute.h"

#include "media/Direct3DService.h"

namespace Effect::FilterCompute {

void dispatchLines(Media::ComputeShader& shader, Media::ConstantBufferCommon& constants, const void* data,
    std::initializer_list<Media::ResourceBuffer*> inputs, std::initializer_list<Media::ResourceBuffer*> targets,
    uint32_t lines, uint32_t linesPerGroup)
{
    if (lines == 0)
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
        // The slot advances for a skipped input too, so later inputs keep their numbers.
        ++slot;
    }
    uint32_t storage = 0;
    for (Media::ResourceBuffer* target : targets) {
        if (target && target->hasTexture())
            direct3D.setComputeUnorderedAccessView(storage, *target);
        ++storage;
    }
    // Rounds up: 1080 lines in groups of 64 give 1143 / 64 = 17 groups.
    shader.dispatch((lines + linesPerGroup - 1) / linesPerGroup, 1, 1);
    // A picture left bound here could clash with its use as a target later.
    for (uint32_t i = 0; i < slot; ++i)
        context.setComputeTexture(i, nullptr);
    for (uint32_t i = 0; i < storage; ++i)
        context.setComputeStorageImage(i, nullptr);
    context.setComputeConstantBuffer(0, nullptr);
}

} // namespace Effect::FilterCompute
