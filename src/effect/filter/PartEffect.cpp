#include "effect/filter/PartEffect.h"

#include <atomic>

#include "effect/EffectItemMaskSelect.h"
#include "effect/filter/MaskRegion.h"
#include "media/RenderBuffer.h"
#include "resource/ResourceService.h"
#include "shader/SamplerStateList.h"
#include "effect/EffectItemNumberGroup.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"部分フィルタ";

// The mask region.
std::span<const ItemDecl> itemTable()
{
    static const std::vector<ItemDecl> table = MaskRegion::itemRows(1);
    return table;
}

// Figure 0, the background, is no mask at all.
constexpr int32_t kBackground = 0;
// The shared offset copy of the image set.
constexpr size_t kOffsetCopyShader = 5;

std::atomic<bool> twoTexturePass{false};

struct Constants {
    int32_t offset[2];
    float offsetMask[2];
    float inverseMaskSize[2];
    float angleS;
    float angleC;
    int32_t inverse;
    float pad[3];
};

const Platform::GpuBlendState* blendState(FilterPass::Blend blend)
{
    return Shader::BlendStateList::shared()[blend].createResource();
}

// The frame target (x, y) takes the filtered picture at (x + dx, y + dy), transparent
// outside it.
void overwriteFrame(Media::RenderBuffer& frame, Media::ResourceBuffer& filtered, int32_t dx, int32_t dy)
{
    auto& direct3D = Media::Direct3DService::Get();
    auto& shaders = Resource::ResourceService::Get().shaders();
    auto lock = direct3D.context().lock();
    const int32_t offset[4] = {dx, dy, 0, 0};
    Media::ConstantBufferCommon& constants = shaders.constant16();
    constants.update(offset);
    shaders.image(kOffsetCopyShader).drawToRenderBufferWithConstants(frame, filtered, &constants,
        blendState(FilterPass::Blend::kCopy));
}

} // namespace

struct PartEffectShaders {
    PartEffectShaders()
    {
        blend.loadEmbedded("part_filter.frag");
        mix.loadEmbedded("part_filter_mix.frag");
    }
    Media::PixelShader blend, mix;
    Media::ConstantBufferCommon constants{48};
};

std::shared_ptr<PartEffectShaders> PartEffect::makeCommonResource()
{
    return std::make_shared<PartEffectShaders>();
}

PartEffect::PartEffect()
    : FilterEffect(kName, kControl, kVideo, 1, u"", itemTable())
{
    anchorGroup = &table.get<EffectItemNumberGroup>(MaskRegion::kGroup);
}

void PartEffect::forceTwoTexturePass(bool force)
{
    twoTexturePass = force;
}

void PartEffect::preInputVideo(Render::RenderSection& section)
{
    MaskRegion::prepare(table.get<EffectItemMaskSelect>(MaskRegion::kMask), section);
}

OutputView PartEffect::getOutputView(Render::RenderSection& section)
{
    OutputView view = section.state;
    view.x = view.y = view.z = 0;
    view.centreX = view.centreY = view.centreZ = 0;
    return view;
}

void PartEffect::addAnchorItems(Render::RenderSection& section, const std::shared_ptr<EffectBase>& self,
    int32_t width, int32_t height)
{
    if (table.get<EffectItemMaskSelect>(MaskRegion::kMask).figure == kBackground)
        return;
    MoveXYAnchorEffect::addAnchorItems(section, self, width, height);
}

void PartEffect::controlVideo(Render::RenderSection& section)
{
    Media::RenderBuffer* frame = section.state.target;
    section.state.camera.reset();
    section.sectionList.reset();
    if (!frame || !frame->getTexture())
        return;
    const int32_t w = int32_t(frame->getWidth()), h = int32_t(frame->getHeight());
    // The layers below filter a copy of what is drawn so far.
    auto copy = frame->copyToResourceBuffer(true);
    section.makeSectionList(Render::RenderSection::kVideo);
    section.state = getOutputView(section);
    auto filtered = section.applyFilters(std::move(copy), nullptr, nullptr);
    if (!filtered)
        return;
    // A 座標 among the filters moves the result.
    const Effect::OutputView& state = section.state;
    const int32_t dx = FilterPass::rounded((double(filtered->getWidth()) - w) / 2 + state.centreX - state.x);
    const int32_t dy = FilterPass::rounded((double(filtered->getHeight()) - h) / 2 + state.centreY - state.y);

    const auto& item = table.get<EffectItemMaskSelect>(MaskRegion::kMask);
    const MaskRegion::Values values = MaskRegion::read(table, section);
    if (item.figure == kBackground || values.empty()) {
        // No mask shows the whole filtered frame; an empty one shows none of it.
        if ((item.figure == kBackground) != values.invert)
            overwriteFrame(*frame, *filtered, dx, dy);
        return;
    }
    const MaskRegion::Mask mask = MaskRegion::make(item, values, section);
    if (!mask.image)
        return;
    const MaskRegion::Placement p = MaskRegion::place(values, float(w), float(h), mask.width, mask.height);
    const Constants constants{{dx, dy}, {p.offset[0], p.offset[1]}, {p.inverseMaskSize[0], p.inverseMaskSize[1]},
        p.angleS, p.angleC, values.invert ? 1 : 0, {}};

    PartEffectShaders& s = shaders();
    auto& direct3D = Media::Direct3DService::Get();
    auto& context = direct3D.context();
    auto lock = context.lock();
    s.constants.update(&constants);
    context.setConstantBuffer(0, &s.constants.get());
    direct3D.bindPixelSampler0(Shader::SamplerStateList::shared()[FilterPass::kLinearBorder].createResource());
    if (direct3D.device().info().dualSourceBlend && !twoTexturePass) {
        // frame = F m + frame (1 - m), or F (1 - m) + frame m inverted.
        s.blend.drawTwoInputsToRenderBuffer(*frame, *filtered, *mask.image,
            blendState(values.invert ? FilterPass::Blend::kSecondAlphaInverse : FilterPass::Blend::kSecondAlpha));
        return;
    }
    // The same mix into a temporary beside a copy of the frame, which then replaces the frame.
    auto original = frame->copyToResourceBuffer(true);
    auto mixed = FilterPass::newBuffer(w, h);
    context.setTexture(2, original->getTexture());
    s.mix.drawTwoInputs(*mixed, *filtered, *mask.image, blendState(FilterPass::Blend::kCopy));
    context.setTexture(2, nullptr);
    overwriteFrame(*frame, *mixed, 0, 0);
}

const EffectKind PartEffect::kind{16, kName, &registerBuiltin<PartEffect>};

} // namespace Effect
