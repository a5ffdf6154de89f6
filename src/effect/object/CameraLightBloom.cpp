#include "effect/object/CameraLightBloom.h"

#include <array>
#include <cmath>
#include <vector>

#include "effect/BuiltinEffect.h"
#include "effect/object/RectanglePass.h"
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
    rows.loadEmbedded("camera_bloom_rows.comp");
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

using RectanglePass::Extent;

// The compute passes run one thread per line, in groups of 64 (their local size).
constexpr uint32_t kLinesPerGroup = 64;

void dispatchOverLines(Media::ComputeShader& shader, Platform::GpuImage& from, Media::ResourceBuffer& to,
    const Media::ConstantBufferCommon& constants, uint32_t lines)
{
    auto& d3d = Media::Direct3DService::Get();
    auto& context = d3d.context();
    context.setComputeConstantBuffer(0, &constants.get());
    context.setComputeTexture(0, &from);
    d3d.setComputeUnorderedAccessView(0, to);
    shader.dispatch((lines + kLinesPerGroup - 1) / kLinesPerGroup, 1, 1);
    context.setComputeTexture(0, nullptr);
    context.setComputeStorageImage(0, nullptr);
    context.setComputeConstantBuffer(0, nullptr);
}

// The rectangle of the frame (given as its texture) where the bright pass gives anything
// (empty where it gives nothing anywhere). The frame's lit parts are seldom brighter than
// white, so most blooms find a few pixels or none, and the bright pass, the blurs and the
// additions keep to what they reach.
Extent brightExtent(CameraLightBloomResource::Shaders& shaders, Platform::GpuImage& frame,
    const Media::ConstantBufferCommon& constants)
{
    const uint32_t height = frame.height();
    auto& rows = shaders.rowExtents;
    if (!rows || rows->getWidth() != height)
        rows = std::make_unique<Media::ResourceBuffer>(height, 1, Platform::GpuFormat::kRG32F);
    dispatchOverLines(shaders.rows, frame, *rows, constants, height);
    std::vector<std::array<float, 2>> spans(height);
    rows->readBack(spans.data(), uint32_t(sizeof(spans[0]) * height));
    Extent found;
    for (uint32_t y = 0; y < height; ++y)
        found.add({int32_t(spans[y][0]), int32_t(y), int32_t(spans[y][1]), int32_t(y) + 1});
    return found;
}

// One blur of radius rho: across from the bright picture into the other, then down back
// into the bright one. Only the area holds anything; it grows by rho each way.
void blur(CameraLightBloomResource::Shaders& shaders, Media::ResourceBuffer& bright, Media::ResourceBuffer& across,
    int32_t rho, Extent& area, const Platform::GpuBlendState* copy)
{
    const uint32_t width = bright.getWidth(), height = bright.getHeight();
    const Extent wider = RectanglePass::grown(area, rho, 0, width, height);
    const Extent grown = RectanglePass::grown(wider, 0, rho, width, height);
    const float divive = 1.0f / float(2 * rho + 1);
    if (rho < CameraLightBloom::kLineRadius) {
        auto pass = [&](Media::PixelShader& shader, Media::ResourceBuffer& to, Media::ResourceBuffer& from,
                        const Extent& within, const Extent& drawn) {
            const CameraLightBloom::BlurConstants constants{
                rho, divive, {0, 0}, {within.left, within.top, within.right, within.bottom}};
            shaders.constants.update(&constants);
            Media::Direct3DService::Get().context().setConstantBuffer(0, &shaders.constants.get());
            RectanglePass::draw(shader, to, from, drawn, copy);
        };
        pass(shaders.across, across, bright, area, wider);
        pass(shaders.down, bright, across, wider, grown);
        area = grown;
        return;
    }
    auto pass = [&](Media::ComputeShader& shader, Media::ResourceBuffer& from, Media::ResourceBuffer& to,
                    const Extent& within, int32_t lines) {
        const struct {
            int32_t width, height, range;
            float divide;
            int32_t area[4];
        } constants{int32_t(width), int32_t(height), rho, divive, {within.left, within.top, within.right, within.bottom}};
        shaders.lineConstants.update(&constants);
        from.createShaderResourceView();
        dispatchOverLines(shader, *from.getTexture(), to, shaders.lineConstants, uint32_t(lines));
    };
    pass(shaders.lineAcross, bright, across, area, area.bottom - area.top);
    pass(shaders.lineDown, across, bright, wider, wider.right - wider.left);
    area = grown;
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
    const BrightConstants pass{1, 1, 1, 0};
    auto& shared = shaders.constant16();
    shared.update(&pass);
    std::unique_ptr<Media::ResourceBuffer> resolved;
    Platform::GpuImage* frame = target->getSampleDesc().Count <= 1 ? target->createShaderResourceView() : nullptr;
    if (!frame) {
        resolved = target->copyToResourceBuffer(true);
        frame = resolved->getTexture();
    }
    if (!frame)
        return;
    // Outside the bright part the bright pass gives 0, every blur gives 0 and every addition
    // leaves the frame as it is, so the passes keep to the part, grown by each blur's radius.
    // The pictures are read only where a pass wrote them.
    Extent area = brightExtent(own, *frame, shared);
    if (area.empty())
        return;
    auto bright = Media::ResourceBuffer::createForFullDraw(width, height);
    context.setConstantBuffer(0, &shared.get());
    RectanglePass::draw(shaders.image(kBrightPass), *bright->getTexture(), width, height, *frame, area, copyBlend);
    auto across = Media::ResourceBuffer::createForFullDraw(width, height);
    const float k = float(r) * s / 800.0f;
    const float factor[4] = {k, k, k, k};
    for (const Step& step : steps(r)) {
        if (step.radius > 0)
            blur(own, *bright, *across, step.radius, area, copyBlend);
        if (step.add) {
            target->createRenderTargetView();
            RectanglePass::draw(shaders.image(kCopyShader), *target->getTexture(), width, height, *bright, area,
                addBlend, factor);
        }
    }
}

const EffectKind CameraLightBloom::kind{70, kName, &registerBuiltin<CameraLightBloom>};

} // namespace Effect
