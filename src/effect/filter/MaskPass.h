#pragma once
// The shared GPU part of the filters that cut a picture with a computed mask: a pair of
// pixel shaders that read only the pixel position and write the mask into alpha, and
// their constant buffer. A pass multiplies the buffer in place by the mask. The shaders
// are loaded on first use, once, under a lock; one pass runs at a time, since the
// constants are shared.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "effect/BuiltinEffect.h"
#include "media/ResourceBuffer.h"
#include "shader/ComResource.h"

namespace Media {
class PixelShader;
}

namespace Effect {

class MaskPass {
public:
    MaskPass(std::string_view shader0, std::string_view shader1, uint32_t constantBytes);
    ~MaskPass();

    // Multiplies every pixel of the buffer (colour and alpha) by the alpha shader index
    // (0 or 1) writes with the constants (constantBytes bytes).
    void apply(Media::ResourceBuffer& buffer, int index, const void* constants);

private:
    struct Shaders;
    std::array<std::string_view, 2> names;
    uint32_t constantBytes;
    Media::ComResource<Shaders> shaders;
    std::mutex mutex;
};

// Base of the filters that cut with a mask pass: T names its pair of shaders and the size
// of their constants (kMaskShaders, kMaskConstantBytes); the pass is shared by every
// instance of the kind.
template <class T, class Base = EffectBase>
class MaskClipEffect : public BuiltinEffect<T, Base> {
public:
    void createCommonResource() override
    {
        if (!resource)
            resource = std::make_shared<MaskPass>(T::kMaskShaders[0], T::kMaskShaders[1], T::kMaskConstantBytes);
    }
    void shareResource(const EffectBase& other) override
    {
        resource = dynamic_cast<const MaskClipEffect&>(other).resource;
    }

protected:
    using BuiltinEffect<T, Base>::BuiltinEffect;
    std::shared_ptr<MaskPass> resource;
};

} // namespace Effect
