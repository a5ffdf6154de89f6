/*
 * Holds the context lock while a pixel shader constant is set for a scope's draws.
 */
#include "effect/filter/PixelConstantScope.h"

#include "media/Direct3DService.h"

namespace Effect {

PixelConstantScope::PixelConstantScope(uint32_t value) : lock(Media::Direct3DService::Get().context().lock())
{
    Media::Direct3DService::Get().context().setPixelConstant(value);
}

PixelConstantScope::~PixelConstantScope()
{
    // The lock member is released only after this body runs.
    Media::Direct3DService::Get().context().setPixelConstant(0);
}

} // namespace Effect
