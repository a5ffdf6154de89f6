// Pipelines and their layouts, made once per combination and kept for the device's life.
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/gpu/GpuInternal.h"

namespace Platform {
namespace {

// The index is the Direct3D 11 blend number, so 5 gives source alpha and 14 the constant colour.
// Numbers that Direct3D leaves out (0, 12 and 13) hold zero to keep the later entries in place,
// and values past the end also give zero.
VkBlendFactor toBlendFactor(uint8_t value)
{
    static const VkBlendFactor table[] = {VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE,
        VK_BLEND_FACTOR_SRC_COLOR, VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR, VK_BLEND_FACTOR_SRC_ALPHA,
        VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_DST_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA,
        VK_BLEND_FACTOR_DST_COLOR, VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR, VK_BLEND_FACTOR_SRC_ALPHA_SATURATE,
        VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_CONSTANT_COLOR,
        VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR, VK_BLEND_FACTOR_SRC1_COLOR,
        VK_BLEND_FACTOR_ONE_MINUS_SRC1_COLOR, VK_BLEND_FACTOR_SRC1_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA};
    return value < std::size(table) ? table[value] : VK_BLEND_FACTOR_ZERO;
}

// Indexed by the Direct3D operation number, which starts at 1; entry 0 and values past the end
// fall back to adding.
VkBlendOp toBlendOp(uint8_t value)
{
    static const VkBlendOp table[] = {VK_BLEND_OP_ADD, VK_BLEND_OP_ADD, VK_BLEND_OP_SUBTRACT,
        VK_BLEND_OP_REVERSE_SUBTRACT, VK_BLEND_OP_MIN, VK_BLEND_OP_MAX};
    return value < std::size(table) ? table[value] : VK_BLEND_OP_ADD;
}

// Appends the raw bytes of a value, so two keys match only when the values agree byte for byte.
// Keys therefore hold embedded zero bytes and are not printable text.
void appendBytes(std::string& key, const void* data, size_t size)
{
    key.append(static_cast<const char*>(data), size);
}

// Every pipeline key starts with two shader ids; a compute pipeline's second one is this mark.
constexpr uint64_t kComputeMark = ~0ull;

} // namespace

// Takes the context's mutex before cacheMutex; code needing both must keep that order or two
// threads can deadlock. The pipelines are handed to the context rather than destroyed, because
// commands already recorded may still refer to them.
void GpuDevice::Impl::dropPipelines(uint64_t shaderId)
{
    std::lock_guard contextLock(context->mutex);
    std::lock_guard lock(cacheMutex);
    for (auto it = pipelines.begin(); it != pipelines.end();) {
        uint64_t ids[2];
        // Copied out rather than read through a cast pointer, since the string's characters need
        // not be aligned for 64-bit reads.
        std::memcpy(ids, it->first.data(), sizeof(ids));
        // For a compute pipeline the second id is kComputeMark, so only the first can match a real
        // shader.
        if (ids[0] == shaderId || ids[1] == shaderId) {
            context->retiredPipelines.push_back(it->second);
            it = pipelines.erase(it);
        } else
            ++it;
    }
    for (auto it = layouts.begin(); it != layouts.end();) {
        if (it->first.first == shaderId || it->first.second == shaderId) {
            context->retiredLayouts.push_back(it->second);
            it = layouts.erase(it);
        } else
            ++it;
    }
}

// Finds or makes the layout for a pair of shaders, where null counts as id 0. The order of the
// pair is part of the key. The returned reference points into a std::map, so adding other layouts
// leaves it valid; it ends when dropPipelines erases the entry.
const PipelineLayout& GpuDevice::Impl::pipelineLayout(const GpuShader* a, const GpuShader* b)
{
    std::lock_guard lock(cacheMutex);
    const auto key = std::make_pair(a ? a->id() : 0, b ? b->id() : 0);
    auto it = layouts.find(key);
    if (it != layouts.end())
        return it->second;

    PipelineLayout result;
    for (const GpuShader* shader : {a, b}) {
        if (!shader)
            continue;
        for (const auto& binding : shader->bindings()) {
            bool known = false;
            // A binding number may appear once in a set layout. When both shaders declare it, the
            // entry of the first one is kept, with its kind and count, and serves both stages
            // through the shared stage flags below.
            for (const auto& have : result.bindings)
                known |= have.binding == binding.binding;
            if (!known)
                result.bindings.push_back(binding);
        }
    }
    // Indexed by the numeric value of the binding's kind, so the order here must follow that enum.
    static const VkDescriptorType kinds[] = {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, VK_DESCRIPTOR_TYPE_SAMPLER,
        VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER,
        VK_DESCRIPTOR_TYPE_STORAGE_IMAGE};
    const VkShaderStageFlags stages = (a && a->stage() == GpuStage::Compute)
        ? VK_SHADER_STAGE_COMPUTE_BIT
        : VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
    // Arrays count by their length: a binding of 4 textures and one uniform buffer make 5
    // descriptors. The limit is checked before any Vulkan object exists, so this throw has nothing
    // to release.
    uint32_t descriptors = 0;
    for (const auto& binding : result.bindings)
        descriptors += binding.count;
    if (descriptors > maxPushDescriptors)
        throw std::runtime_error("vkCreateDescriptorSetLayout refused (" + std::to_string(descriptors)
            + " resources, the device binds at most " + std::to_string(maxPushDescriptors) + ")");
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    for (const auto& binding : result.bindings)
        bindings.push_back({binding.binding, kinds[static_cast<int>(binding.kind)], binding.count, stages, nullptr});
    VkDescriptorSetLayoutCreateInfo setInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    // Push descriptors are written straight into the command buffer, so no descriptor pool or set
    // is allocated for them, but the device's smaller limit on their number applies.
    setInfo.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR;
    setInfo.bindingCount = static_cast<uint32_t>(bindings.size());
    setInfo.pBindings = bindings.data();
    checkVk(vkCreateDescriptorSetLayout(device, &setInfo, nullptr, &result.setLayout), "vkCreateDescriptorSetLayout");
    VkPipelineLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &result.setLayout;
    // Nothing is cached yet at this point, so the set layout has to be destroyed here or it would
    // leak.
    if (vkCreatePipelineLayout(device, &layoutInfo, nullptr, &result.layout) != VK_SUCCESS) {
        vkDestroyDescriptorSetLayout(device, result.setLayout, nullptr);
        throw std::runtime_error("vkCreatePipelineLayout failed");
    }
    return layouts.emplace(key, std::move(result)).first->second;
}

// Finds or makes the pipeline for the context's current drawing state. The target and the vertex
// shader must be bound, as both are read without a check; the pixel shader may be null. The
// caller's layout must belong to the same two shaders, because the key holds their ids and not the
// layout.
VkPipeline GpuDevice::Impl::graphicsPipeline(const GpuContext::Impl& s, const PipelineLayout& layout)
{
    const GpuBlendDesc& blend = s.blend;
    const GpuRasterizerDesc& raster = s.rasterizer;
    const VkFormat targetFormat = s.target->format->vkFormat;
    const uint32_t samples = s.target->samples;

    std::string key;
    // The ids must stay the first 16 bytes of the key: dropPipelines reads them back from there to
    // find the pipelines of a shader. A missing pixel shader is written as 0.
    const uint64_t ids[] = {s.vertexShader->id(), s.pixelShader ? s.pixelShader->id() : 0};
    appendBytes(key, ids, sizeof(ids));
    // From here on the key takes in the state that is baked into the pipeline. A new piece of
    // baked state must be added as well, or draws that differ only in it would share the wrong
    // pipeline.
    appendBytes(key, &blend, sizeof(blend));
    appendBytes(key, &raster, sizeof(raster));
    appendBytes(key, &targetFormat, sizeof(targetFormat));
    appendBytes(key, &samples, sizeof(samples));
    appendBytes(key, &s.topology, sizeof(s.topology));
    appendBytes(key, &s.vertexStride, sizeof(s.vertexStride));
    appendBytes(key, &s.pixelConstant, sizeof(s.pixelConstant));
    // The attributes vary in number and so come last; the parts before them have a fixed size,
    // which keeps keys with different attribute counts different in length.
    for (const auto& a : s.inputLayout.attributes)
        appendBytes(key, &a, sizeof(a));

    // Held until the new pipeline is stored, so two threads asking for the same state cannot both
    // make it.
    std::lock_guard lock(cacheMutex);
    if (auto it = pipelines.find(key); it != pipelines.end())
        return it->second;

    VkPipelineShaderStageCreateInfo stages[2]{};
    uint32_t stageCount = 0;
    // Entries for constants a shader does not declare are ignored, so every pixel stage
    // gets the value.
    const VkSpecializationMapEntry constantEntry{0, 0, sizeof(uint32_t)};
    // Points at the state's own value rather than a copy, which is read while the pipeline is
    // created.
    const VkSpecializationInfo pixelConstant{1, &constantEntry, sizeof(uint32_t), &s.pixelConstant};
    for (const GpuShader* shader : {s.vertexShader, s.pixelShader}) {
        if (!shader)
            continue;
        auto& st = stages[stageCount++];
        st.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        st.stage = shader->stage() == GpuStage::Vertex ? VK_SHADER_STAGE_VERTEX_BIT : VK_SHADER_STAGE_FRAGMENT_BIT;
        st.module = shader->impl().module;
        st.pName = "main";
        if (st.stage == VK_SHADER_STAGE_FRAGMENT_BIT)
            st.pSpecializationInfo = &pixelConstant;
    }

    static const std::pair<int, VkFormat> vertexFormats[] = {{GpuFormat::kR32F, VK_FORMAT_R32_SFLOAT},
        {GpuFormat::kR32U, VK_FORMAT_R32_UINT}, {GpuFormat::kR32S, VK_FORMAT_R32_SINT},
        {GpuFormat::kRG32F, VK_FORMAT_R32G32_SFLOAT}, {GpuFormat::kRG32U, VK_FORMAT_R32G32_UINT},
        {GpuFormat::kRG32S, VK_FORMAT_R32G32_SINT}, {GpuFormat::kRGB32F, VK_FORMAT_R32G32B32_SFLOAT},
        {GpuFormat::kRGB32U, VK_FORMAT_R32G32B32_UINT}, {GpuFormat::kRGB32S, VK_FORMAT_R32G32B32_SINT},
        {GpuFormat::kRGBA32F, VK_FORMAT_R32G32B32A32_SFLOAT}, {GpuFormat::kRGBA32U, VK_FORMAT_R32G32B32A32_UINT},
        {GpuFormat::kRGBA32S, VK_FORMAT_R32G32B32A32_SINT}};
    std::vector<VkVertexInputAttributeDescription> attributes;
    for (const auto& a : s.inputLayout.attributes) {
        VkFormat format = VK_FORMAT_UNDEFINED;
        for (const auto& [dxgi, vk] : vertexFormats)
            if (dxgi == a.format)
                format = vk;
        // An attribute whose format is not in the table is left out of the vertex input.
        if (format != VK_FORMAT_UNDEFINED)
            attributes.push_back({a.location, 0, format, a.offset});
    }
    VkVertexInputBindingDescription binding{0, s.vertexStride, VK_VERTEX_INPUT_RATE_VERTEX};
    VkPipelineVertexInputStateCreateInfo vertexInput{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    // Without attributes the vertex input stays empty, binding included, as suits a vertex shader
    // that reads no vertex data.
    if (!attributes.empty()) {
        vertexInput.vertexBindingDescriptionCount = 1;
        vertexInput.pVertexBindingDescriptions = &binding;
        vertexInput.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
        vertexInput.pVertexAttributeDescriptions = attributes.data();
    }
    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = s.topology == GpuTopology::TriangleStrip ? VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP
                                                                 : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo rasterInfo{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    // Fill 2 is Direct3D's wireframe number. A device without the feature draws such states
    // filled, since asking for line mode there would be invalid.
    rasterInfo.polygonMode = raster.fill == 2 && info.fillModeWireframe ? VK_POLYGON_MODE_LINE : VK_POLYGON_MODE_FILL;
    // Direct3D numbers: 3 culls back faces, 2 front faces, and other values cull nothing.
    rasterInfo.cullMode = raster.cull == 3 ? VK_CULL_MODE_BACK_BIT
        : raster.cull == 2                 ? VK_CULL_MODE_FRONT_BIT
                                           : VK_CULL_MODE_NONE;
    // The viewport's negative height keeps Direct3D's y-down screen, so its winding rule holds.
    rasterInfo.frontFace = raster.frontCounterClockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
    rasterInfo.depthClampEnable = VK_FALSE;
    rasterInfo.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = static_cast<VkSampleCountFlagBits>(samples);
    VkPipelineColorBlendAttachmentState attachment{};
    attachment.blendEnable = blend.enable;
    attachment.srcColorBlendFactor = toBlendFactor(blend.src);
    attachment.dstColorBlendFactor = toBlendFactor(blend.dst);
    attachment.colorBlendOp = toBlendOp(blend.op);
    attachment.srcAlphaBlendFactor = toBlendFactor(blend.srcAlpha);
    attachment.dstAlphaBlendFactor = toBlendFactor(blend.dstAlpha);
    attachment.alphaBlendOp = toBlendOp(blend.opAlpha);
    // Passed on unchanged because Direct3D and Vulkan use the same bits: 1 red, 2 green, 4 blue
    // and 8 alpha.
    attachment.colorWriteMask = blend.writeMask;
    VkPipelineColorBlendStateCreateInfo blendInfo{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blendInfo.attachmentCount = 1;
    blendInfo.pAttachments = &attachment;
    // Left zeroed, which turns the depth and stencil tests off.
    VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    // These three are set while recording commands, so they are not in the key: a change of target
    // size or blend factor alone reuses the pipeline.
    const VkDynamicState dynamicStates[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
        VK_DYNAMIC_STATE_BLEND_CONSTANTS};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = 3;
    dynamic.pDynamicStates = dynamicStates;
    // With dynamic rendering the pipeline names its attachment format here instead of a render
    // pass, so the rendering it is used in must have a target of that format.
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = 1;
    rendering.pColorAttachmentFormats = &targetFormat;

    // Hides the device's own info member from here on; the wireframe check above needs that member
    // and must stay before this line.
    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.pNext = &rendering;
    info.stageCount = stageCount;
    info.pStages = stages;
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &rasterInfo;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blendInfo;
    info.pDynamicState = &dynamic;
    info.layout = layout.layout;
    VkPipeline pipeline = VK_NULL_HANDLE;
    // A failure throws before the cache is touched, so a later draw with the same state tries
    // again.
    checkVk(vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline),
        "vkCreateGraphicsPipelines");
    pipelines.emplace(std::move(key), pipeline);
    ++pipelinesMade;
    return pipeline;
}

// Needs only the shader's id to find the pipeline, since no other state is baked in. No
// specialisation constants are given, so the shader runs with its own defaults.
VkPipeline GpuDevice::Impl::computePipeline(const GpuShader& shader, const PipelineLayout& layout)
{
    std::string key;
    // Two ids here too, so that dropPipelines can read any key alike. The mark also keeps this key
    // apart from those of graphics pipelines, which are longer.
    const uint64_t ids[] = {shader.id(), kComputeMark};
    appendBytes(key, ids, sizeof(ids));
    std::lock_guard lock(cacheMutex);
    if (auto it = pipelines.find(key); it != pipelines.end())
        return it->second;
    VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    info.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    info.stage.module = shader.impl().module;
    info.stage.pName = "main";
    info.layout = layout.layout;
    VkPipeline pipeline = VK_NULL_HANDLE;
    checkVk(vkCreateComputePipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline), "vkCreateComputePipelines");
    // The cache owns the pipeline from here; callers get a plain handle and must not destroy it.
    pipelines.emplace(std::move(key), pipeline);
    ++pipelinesMade;
    return pipeline;
}

} // namespace Platform
