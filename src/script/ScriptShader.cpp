/*
 * Runs the pixel and compute shaders that scripts call on their buffers. Both paths check the call
 * and prepare constants and sampler first, then take the context lock, bind, run and unbind.
 * Checking before binding means that a refused call leaves no shader inputs or outputs bound. The
 * cached pixels of the outputs are dropped beforehand, because the GPU is about to change the
 * images they were read from.
 */
#include "script/ScriptShader.h"

#include <functional>
#include <memory>

#include "media/ComputeShader.h"
#include "media/ConstantBufferCommon.h"
#include "media/Direct3DService.h"
#include "media/PixelShader.h"
#include "script/ScriptBufferNames.h"
#include "script/ScriptSampler.h"
#include "shader/BlendStateList.h"
#include "system/Log.h"

namespace Plugin::ScriptShader {
namespace {

using Blend = Shader::BlendStateList;

// Null when the script gave no constants; the callers then bind nothing to slot 0. The size is
// passed in bytes: 5 values are padded to 8 floats, 32 bytes.
std::unique_ptr<Media::ConstantBufferCommon> makeConstantBuffer(const std::vector<float>& values)
{
    const auto padded = makeConstants(values);
    if (padded.empty())
        return nullptr;
    std::unique_ptr<Media::ConstantBufferCommon> buffer;
    Media::ConstantBufferCommon::create(buffer, padded.data(), uint32_t(padded.size() * sizeof(float)));
    return buffer;
}

// Compares the underlying resources, not the buffer objects, so two wrappers of one image are
// recognised as the same.
bool aliasesAny(const Media::ShaderBufferInstance& input, const Media::ShaderBufferList& outputs)
{
    for (const auto& output : outputs)
        if (output->getResource() == input.getResource())
            return true;
    return false;
}

// The views of the inputs at t0, t1, ...: a copy for an image that is also written.
std::vector<Platform::GpuImage*> inputViews(Media::ShaderBufferList& inputs, const Media::ShaderBufferList& outputs)
{
    std::vector<Platform::GpuImage*> views;
    for (auto& input : inputs) {
        // Inputs beyond the available texture slots are left out without an error.
        if (views.size() == Platform::kGpuTextureSlots)
            break;
        views.push_back(aliasesAny(*input, outputs) ? input->getCopyShaderResourceView()
                                                    : input->getShaderResourceView());
    }
    return views;
}

} // namespace

std::vector<float> makeConstants(std::vector<float> values)
{
    // Rounds up to whole groups of four floats and fills with zeros: 5 values become 8, 4 stay 4,
    // and none stay none.
    values.resize((values.size() + 3) / 4 * 4, 0.0f);
    return values;
}

const Platform::GpuBlendState* getBlendState(const std::optional<std::string_view>& name)
{
    static constexpr struct {
        std::string_view name;
        int index;
    } kBlends[] = {{"copy", Blend::kCopy}, {"mask", Blend::kMultiplyBySourceAlpha}, {"draw", Blend::kOver},
        {"add", Blend::kAddColourOverAlpha}};
    // No name means "copy". A name that was given but is not in the table throws.
    const std::string_view wanted = name.value_or("copy");
    for (const auto& blend : kBlends)
        if (wanted == blend.name)
            return Blend::shared()[blend.index].createResource();
    throw ScriptUsageError("invalid shader blend mode");
}

void runPixelShader(ScriptBufferHost& host, PixelCall& call)
{
    auto* shader = host.findPixelShader(call.shader);
    if (!shader)
        throw ScriptUsageError("invalid shader name");
    // A pixel pass draws into exactly one target, whereas a compute pass takes one or more.
    if (call.outputs.size() != 1)
        throw ScriptUsageError("invalid shader output parameter");
    clearPixelCacheFor(host, call.outputs);
    const auto constants = makeConstantBuffer(call.constants);
    const auto* blend = getBlendState(call.blend);
    auto* sampler = call.sampler ? getSamplerState(*call.sampler) : getDefaultSamplerState();
    // A shader with nothing to draw is refused here, before the lock is taken and any state is
    // changed.
    if (shader->getDrawKind() == Media::PixelShader::DrawKind::None)
        throw std::bad_function_call();

    auto& service = Media::Direct3DService::Get();
    auto& context = service.context();
    auto lock = context.lock();
    service.bindPixelSampler0(sampler);
    if (constants)
        context.setConstantBuffer(0, &constants->get());
    auto& output = *call.outputs.front();
    // The views are made before the output is bound as target, so an input that is also the output
    // is copied while it still holds its old picture.
    const auto views = inputViews(call.inputs, call.outputs);
    output.bindRenderTarget();
    for (uint32_t slot = 0; slot < views.size(); ++slot)
        context.setTexture(slot, views[slot]);
    shader->draw(blend, nullptr);
    // The slots are cleared so that these images do not stay bound as inputs when a later pass
    // writes to them.
    for (uint32_t slot = 0; slot < views.size(); ++slot)
        context.setTexture(slot, nullptr);
    context.setRenderTarget(nullptr);
    // The buffer is destroyed when this function returns, so the context must let go of it first.
    if (constants)
        context.setConstantBuffer(0, nullptr);
}

void runComputeShader(ScriptBufferHost& host, ComputeCall& call)
{
    auto* shader = host.findComputeShader(call.shader);
    if (!shader)
        throw ScriptUsageError("invalid shader name");
    if (call.outputs.empty())
        throw ScriptUsageError("invalid shader output parameter");
    clearPixelCacheFor(host, call.outputs);
    const auto constants = makeConstantBuffer(call.constants);
    auto* sampler = call.sampler ? getSamplerState(*call.sampler) : getDefaultSamplerState();

    auto& service = Media::Direct3DService::Get();
    // A count the device cannot run would be undefined behaviour on the GPU; zero runs nothing.
    const auto& limit = service.device().info().maxComputeGroups;
    // Kept as 64-bit numbers so that the check sees the script's full value; the casts to 32 bits
    // at the dispatch are made only once each count is known to be in range.
    const int64_t counts[3] = {call.x, call.y, call.z};
    for (int i = 0; i < 3; ++i)
        if (counts[i] < 1 || counts[i] > int64_t(limit[i])) {
            System::Log::script(host.scriptName(),
                "computeshader dispatch count out of range (%lld, %lld, %lld; 1 to %u, %u, %u)",
                static_cast<long long>(call.x), static_cast<long long>(call.y), static_cast<long long>(call.z),
                limit[0], limit[1], limit[2]);
            // An out-of-range count is logged and the script goes on; nothing has been locked or
            // bound yet.
            return;
        }

    auto& context = service.context();
    auto lock = context.lock();
    // Both stages read the one set of sampler slots.
    service.bindPixelSampler0(sampler);
    if (constants)
        context.setComputeConstantBuffer(0, &constants->get());
    // Counts the storage slots really filled, so the clean-up clears just those. Outputs beyond
    // the limit are not bound.
    uint32_t storage = 0;
    for (auto& output : call.outputs) {
        if (storage == Platform::kGpuStorageSlots)
            break;
        context.setComputeStorageImage(storage++, output->getUnorderedAccessView());
    }
    const auto views = inputViews(call.inputs, call.outputs);
    for (uint32_t slot = 0; slot < views.size(); ++slot)
        context.setComputeTexture(slot, views[slot]);
    shader->dispatch(uint32_t(call.x), uint32_t(call.y), uint32_t(call.z));
    // Inputs and outputs are both released, so a following pass can use the same images in the
    // other role.
    for (uint32_t slot = 0; slot < views.size(); ++slot)
        context.setComputeTexture(slot, nullptr);
    for (uint32_t slot = 0; slot < storage; ++slot)
        context.setComputeStorageImage(slot, nullptr);
    if (constants)
        context.setComputeConstantBuffer(0, nullptr);
}

} // namespace Plugin::ScriptShader
