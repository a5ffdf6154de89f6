#include "effect/object/CameraLightBloom.h"

#include <cmath>

#include "effect/BuiltinEffect.h"
#include "media/Direct3DService.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/RenderSection.h"
#include "resource/ResourceService.h"
#include "resource/ShaderTables.h"
#include "shader/BlendStateList.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"ライトブルーム(カメラ制御)";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 100, 0, 500, 0.1),
        Items::number(u"拡散", 400, 0, 2000, 1),
    };
    return table;
}

enum Row : size_t { kStrength, kSpread };

// Image-set shaders: the plain copy and the bright pass.
constexpr size_t kCopyShader = 2;
constexpr size_t kBrightPass = 20;
// dst + src k on the colour, src.a k + dst.a (1 - src.a) on the alpha.
constexpr int kBlendAddByFactor = 14;

struct BrightConstants {
    float threshold;
    float ratio;
    float limit;
    float unused;
};

} // namespace

CameraLightBloomResource::CameraLightBloomResource()
{
    shaders.setGenerator([] { return std::make_shared<Shaders>(); });
}

CameraLightBloomResource::Shaders::Shaders()
{
    across.loadEmbedded("camera_bloom_h.frag");
    down.loadEmbedded("camera_bloom_v.frag");
    lineAcross.loadEmbedded("camera_bloom_line_h.comp");
    lineDown.loadEmbedded("camera_bloom_line_v.comp");
}

CameraLightBloom::CameraLightBloom()
    : SharedResourceEffect(kName, kFilter, kCamera, 4, u"カメラ制御"), table(items, itemTable())
{
}

int32_t CameraLightBloom::spreadOf(double value)
{
    return int32_t(std::round(value));
}

std::vector<CameraLightBloom::Step> CameraLightBloom::steps(int32_t r)
{
    return {{r / 16, false}, {r / 16, true}, {r / 8, true}, {r / 4, true}, {r / 2, true}};
}

namespace {

// One blur of radius rho: across from A into B, then down from B back into A.
void blur(CameraLightBloomResource::Shaders& shaders, Media::ResourceBuffer& bright,
    Media::ResourceBuffer& across, int32_t rho, const Platform::GpuBlendState* copy)
{
    const float divive = 1.0f / float(2 * rho + 1);
    if (rho < CameraLightBloom::kLineRadius) {
        const CameraLightBloom::BlurConstants constants{rho, divive, {0, 0}};
        shaders.constants.update(&constants);
        shaders.across.drawFromResourceWithConstants(across, bright, &shaders.constants, copy);
        shaders.down.drawFromResourceWithConstants(bright, across, &shaders.constants, copy);
        return;
    }
    // One invocation per line, the lines in groups of 64 (the line shaders' local size).
    constexpr uint32_t kLinesPerGroup = 64;
    const struct {
        int32_t width, height, range;
        float divide;
    } constants{int32_t(bright.getWidth()), int32_t(bright.getHeight()), rho, divive};
    auto& d3d = Media::Direct3DService::Get();
    auto& context = d3d.context();
    shaders.lineConstants.update(&constants);
    auto pass = [&](Media::ComputeShader& shader, Media::ResourceBuffer& from, Media::ResourceBuffer& to,
                    uint32_t lines) {
        from.createShaderResourceView();
        context.setComputeConstantBuffer(0, &shaders.lineConstants.get());
        context.setComputeTexture(0, from.getTexture());
        d3d.setComputeUnorderedAccessView(0, to);
        shader.dispatch((lines + kLinesPerGroup - 1) / kLinesPerGroup, 1, 1);
        context.setComputeTexture(0, nullptr);
        context.setComputeStorageImage(0, nullptr);
        context.setComputeConstantBuffer(0, nullptr);
    };
    pass(shaders.lineAcross, bright, across, bright.getHeight());
    pass(shaders.lineDown, across, bright, bright.getWidth());
}

} // namespace

void CameraLightBloom::controlVideo(Render::RenderSection& section)
{
    Media::RenderBuffer* target = section.state.target;
    const float s = float(table.number(kStrength).getCurrentValue(section)) * 0.01f;
    const int32_t r = spreadOf(table.number(kSpread).getCurrentValue(section));
    if (!target || !target->getTexture() || !(s > 0.0f) || r <= 0)
        return;
    if (!resource)
        createCommonResource();
    CameraLightBloomResource::Shaders& own = *resource->shaders.createResource();
    auto& d3d = Media::Direct3DService::Get();
    auto& resources = Resource::ResourceService::Get();
    auto& shaders = resources.shaders();
    auto& blends = resources.blendStates();
    auto* copyBlend = blends[Shader::BlendStateList::kCopy].createResource();
    auto* addBlend = blends[kBlendAddByFactor].createResource();
    const uint32_t width = target->getWidth(), height = target->getHeight();

    auto& context = d3d.context();
    auto lock = context.lock();
    // A: the bright part of the frame, which only lights adding up past white produce. A
    // single-sampled frame is read where it is; a multisampled one is resolved first.
    Media::ResourceBuffer bright(width, height);
    Media::ResourceBuffer across(width, height);
    const BrightConstants pass{1, 1, 1, 0};
    auto& shared = shaders.constant16();
    shared.update(&pass);
    Media::PixelShader& brightPass = shaders.image(kBrightPass);
    if (target->getSampleDesc().Count <= 1 && target->createShaderResourceView()) {
        context.setConstantBuffer(0, &shared.get());
        brightPass.drawFromRenderBuffer(bright, *target);
    } else {
        std::unique_ptr<Media::ResourceBuffer> frame = target->copyToResourceBuffer(true);
        brightPass.drawFromResourceWithConstants(bright, *frame, &shared, copyBlend);
    }

    const float k = float(r) * s / 800.0f;
    const float factor[4] = {k, k, k, k};
    for (const Step& step : steps(r)) {
        if (step.radius > 0)
            blur(own, bright, across, step.radius, copyBlend);
        if (step.add) {
            bright.createShaderResourceView();
            shaders.image(kCopyShader).drawResourceToRenderBuffer(*target, bright, addBlend, factor);
        }
    }
}

const EffectKind CameraLightBloom::kind{70, kName, &registerBuiltin<CameraLightBloom>};

} // namespace Effect
