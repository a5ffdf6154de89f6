#include "effect/filter/FilterCompute.h"

namespace Effect::FilterCompute {

void dispatch(Media::ComputeShader& shader, Media::ConstantBufferCommon& constants, const void* contents,
    Media::ResourceBuffer* input, Media::ResourceBuffer& target, uint32_t groupsX, uint32_t groupsY)
{
    if (!target.hasTexture() || (input && !input->hasTexture()) || groupsX == 0 || groupsY == 0)
        return;
    auto& direct3D = Media::Direct3DService::Get();
    auto& context = direct3D.context();
    // The constants are read when the dispatch is recorded: filled and used under one lock.
    auto lock = context.lock();
    constants.update(contents);
    context.setComputeConstantBuffer(0, &constants.get());
    context.setComputeTexture(0, input ? input->getTexture() : nullptr);
    direct3D.setComputeUnorderedAccessView(0, target);
    shader.dispatch(groupsX, groupsY, 1);
    context.setComputeTexture(0, nullptr);
    context.setComputeStorageImage(0, nullptr);
    context.setComputeConstantBuffer(0, nullptr);
}

} // namespace Effect::FilterCompute
