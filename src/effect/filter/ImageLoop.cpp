#include "effect/filter/ImageLoop.h"

#include <algorithm>

#include "media/ScreenQuad.h"
#include "media/VertexList.h"
#include "resource/ShaderTables.h"
#include "shader/RasterizerStateList.h"
#include "shader/SamplerStateList.h"

namespace Effect {

namespace {

constexpr int64_t kMaxSide = Media::ResourceBuffer::kMaxSide;

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"画像ループ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"横回数", 1, 1, 100, 1),
        Items::number(u"縦回数", 1, 1, 100, 1),
        Items::number(u"オフセットX", 0, -10000, 10000, 0.001),
        Items::number(u"オフセットY", 0, -10000, 10000, 0.001),
        Items::check(u"個別オブジェクト", false),
    };
    return table;
}

enum Item { kAcross, kDown, kOffsetX, kOffsetY, kSeparate };

// Image shader 11: the texture sampled at the interpolated texture coordinate.
constexpr size_t kTexcoordShader = 11;
constexpr int kRasterSolid = 0;

} // namespace

ImageLoop::ImageLoop()
    : BuiltinFilter(kName, kFilter, kVideo, 1, u"配置", itemTable())
{
}

void ImageLoop::drawWrapped(Media::ResourceBuffer& target, Media::ResourceBuffer& input, float left, float top,
    float right, float bottom)
{
    if (!target.hasTexture() || !input.hasTexture())
        return;
    auto& s = services();
    // Clip space, +y up: the negative-height viewport puts the top coordinates on the top row.
    Media::VertexListQuadPosUv quad;
    quad.vertices = {{-1, -1, 0, left, bottom, 1, 0}, {1, -1, 0, right, bottom, 1, 0}, {1, 1, 0, right, top, 1, 0},
        {-1, 1, 0, left, top, 1, 0}};
    auto lock = s.d3d->context().lock();
    s.d3d->bindPixelSampler0((*s.samplers)[FilterPass::kLinearWrap].createResource());
    s.d3d->bindBlendState((*s.blends)[Shader::BlendStateList::kCopy].createResource(), nullptr);
    s.d3d->bindRasterizerState((*s.rasterizers)[kRasterSolid].createResource());
    s.d3d->bindVertexShader(&Media::ScreenQuad::shared().vertexShader(true));
    s.d3d->bindPixelShader(&s.shaders->image(kTexcoordShader));
    s.d3d->setRenderTarget(target);
    drawWithTexture(&input, quad);
}

Media::ResourceBufferPtr ImageLoop::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const int32_t a = std::max(roundedNumber(kAcross, section), 1), v = std::max(roundedNumber(kDown, section), 1);
    const float ox = float(number(kOffsetX, section)), oy = float(number(kOffsetY, section));
    const int64_t w = input->getWidth(), h = input->getHeight();
    if (!checked(kSeparate)) {
        // One picture, grown evenly, so the centre stays. The quad writes every pixel of it.
        auto result = Media::ResourceBuffer::createForFullDraw(uint32_t(std::min<int64_t>(a * w, kMaxSide)),
            uint32_t(std::min<int64_t>(v * h, kMaxSide)));
        drawWrapped(*result, *input, ox, oy, float(a) + ox, float(v) + oy);
        return result;
    }
    // Every drawing of the object becomes a x v drawings.
    const int32_t count = a * v;
    section.partCount *= count;
    section.part *= count;
    auto tile = Media::ResourceBuffer::createForFullDraw(uint32_t(w), uint32_t(h));
    drawWrapped(*tile, *input, ox, oy, ox + 1, oy + 1);
    for (int32_t i = 0; i < v; ++i)
        for (int32_t j = 0; j < a; ++j) {
            Render::RenderSection drawing(section);
            drawing.state.x += (float(j) - float(a - 1) * 0.5f) * float(w);
            drawing.state.y += (float(i) - float(v - 1) * 0.5f) * float(h);
            auto picture = drawing.applyFilters(FilterPass::duplicate(*tile), this, &section);
            if (picture)
                drawing.outputVideo(picture.get());
            ++section.part;
        }
    section.split = true;
    section.anchorDraw(int32_t(a * w), int32_t(v * h));
    return nullptr;
}

const EffectKind ImageLoop::kind{61, kName, &registerBuiltin<ImageLoop>};

} // namespace Effect
