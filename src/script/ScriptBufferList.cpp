/*
 * Lets shader code treat a plain buffer and the frame alike, by forwarding binding, view and size
 * requests to the wrapped image. A view request first has the image create the view and then hands
 * out its texture. Copies are stored in the wrapper, so a pointer to one is good until the next
 * copy or the wrapper's end.
 */
#include "script/ScriptBufferList.h"

#include "media/Direct3DService.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "system/Exception.h"

namespace Media {

// Defined here, where ResourceBuffer is a complete type, because destroying the copy member needs
// its full definition.
ShaderBufferInstance::ShaderBufferInstance() = default;
ShaderBufferInstance::~ShaderBufferInstance() = default;

ShaderResourceBuffer::ShaderResourceBuffer(ResourceBuffer& buffer, std::shared_ptr<ResourceBuffer> keep)
    : buffer(buffer), keep(std::move(keep))
{
}

void ShaderResourceBuffer::bindRenderTarget() { Direct3DService::Get().setRenderTarget(buffer); }

Platform::GpuImage* ShaderResourceBuffer::getShaderResourceView()
{
    buffer.createShaderResourceView();
    return buffer.getTexture();
}

Platform::GpuImage* ShaderResourceBuffer::getUnorderedAccessView()
{
    buffer.createUnorderedAccessView();
    return buffer.getTexture();
}

// The clone is a snapshot: later writes to the buffer do not show in it until this is called
// again.
Platform::GpuImage* ShaderResourceBuffer::getCopyShaderResourceView()
{
    copy = buffer.clone();
    return copy->getTexture();
}

uint32_t ShaderResourceBuffer::getWidth() const { return buffer.getWidth(); }
uint32_t ShaderResourceBuffer::getHeight() const { return buffer.getHeight(); }

void ShaderRenderBuffer::bindRenderTarget() { Direct3DService::Get().setRenderBufferTarget(buffer); }

Platform::GpuImage* ShaderRenderBuffer::getShaderResourceView()
{
    // A multisampled frame cannot be sampled directly: its resolved copy stands in.
    if (auto* view = buffer.createShaderResourceView())
        return view;
    // This fills the same copy member as an explicit copy request, so a later request replaces the
    // image returned here.
    return getCopyShaderResourceView();
}

Platform::GpuImage* ShaderRenderBuffer::getUnorderedAccessView()
{
    // A multisampled frame has no storage view: a write to it must fail, not go nowhere.
    if (auto* view = buffer.createUnorderedAccessView())
        return view;
    throw System::Exception::makeHResult("Direct3D.device->CreateUnorderedAccessView",
        "Media::RenderBuffer::createUnorderedAccessView", static_cast<int32_t>(0x80070057));
}

Platform::GpuImage* ShaderRenderBuffer::getCopyShaderResourceView()
{
    copy = buffer.copyToResourceBuffer(true);
    return copy->getTexture();
}

uint32_t ShaderRenderBuffer::getWidth() const { return buffer.getWidth(); }
uint32_t ShaderRenderBuffer::getHeight() const { return buffer.getHeight(); }

void ShaderBufferList::addResourceBuffer(ResourceBuffer& buffer, std::shared_ptr<ResourceBuffer> keep)
{
    // The list owns the wrapper but not the buffer; without keep, the caller must see that the
    // buffer outlives the list.
    push_back(std::make_unique<ShaderResourceBuffer>(buffer, std::move(keep)));
}

} // namespace Media
