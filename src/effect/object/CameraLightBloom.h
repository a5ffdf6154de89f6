#pragma once
// A bloom of the lit parts under camera control: the parts of the finished 3-D picture
// brighter than white, blurred ever wider and added back four times.
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/SharedResourceEffect.h"
#include "effect/ItemTable.h"
#include "effect/EffectKind.h"
#include "media/ComputeShader.h"
#include "media/ConstantBufferCommon.h"
#include "media/PixelShader.h"
#include "media/ResourceBuffer.h"
#include "shader/ComResource.h"

namespace Effect {

class CameraLightBloom : public SharedResourceEffect<CameraLightBloom, struct CameraLightBloomResource> {
public:
    // The constants of both blur shaders: the radius, the weight of a texel and the area
    // (left, top, right, bottom) of the input that holds anything; the rest reads as 0.
    struct BlurConstants {
        int32_t range = 0;
        float divive = 1;
        int32_t unused[2] = {0, 0};
        int32_t area[4] = {0, 0, 0, 0};
    };
    static_assert(sizeof(BlurConstants) == 32);

    CameraLightBloom();
    static const EffectKind kind;

    // Runs when the camera scope ends, after the lighting and closing passes.
    void controlVideo(Render::RenderSection& section) override;

    // One step of the bloom: blur the bright picture with this radius (0: no blur), then add
    // it when add is set.
    struct Step {
        int32_t radius;
        bool add;
    };
    // The steps for a spread of r pixels: two blurs of r/16 and an addition, then a blur
    // and an addition for r/8, r/4 and r/2 (integer divisions).
    static std::vector<Step> steps(int32_t spread);
    // 拡散 rounded half away from zero.
    static int32_t spreadOf(double value);
    // From this radius on a blur runs as running sums along the lines.
    static constexpr int32_t kLineRadius = 16;

private:
    ItemTable table;
};

// The two blur shaders and their constant buffer, made once for the kind on first use (the
// kind is registered where no GPU may exist); for wide radii the blur's running-sum line
// passes (the same sums at a cost that does not grow with the radius) and theirs; the pass
// that finds the rows and columns of the bright part, with the picture it writes them to.
struct CameraLightBloomResource {
    struct Shaders {
        Shaders();
        Media::PixelShader across;
        Media::PixelShader down;
        Media::ConstantBufferCommon constants{sizeof(CameraLightBloom::BlurConstants)};
        Media::ComputeShader lineAcross;
        Media::ComputeShader lineDown;
        Media::ConstantBufferCommon lineConstants{32};
        Media::ComputeShader rows;
        std::unique_ptr<Media::ResourceBuffer> rowExtents;
    };
    CameraLightBloomResource();
    Media::ComResource<Shaders> shaders;
};

} // namespace Effect
