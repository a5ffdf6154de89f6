#include "effect/filter/ImageLoop.h"

#include <algorithm>
#include <cmath>

#include "media/Direct3DService.h"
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
    if (!target.hasTexture() || !input.hasTexture() || copyWrapped(target, input, left, top, right, bottom))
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

bool ImageLoop::copyWrapped(Media::ResourceBuffer& target, Media::ResourceBuffer& input, float left, float top,
    float right, float bottom)
{
    const int64_t w = input.getWidth(), h = input.getHeight();
    // A value within this of a whole number samples, through the linear sampler, the texel
    // it names alone (the weights are far finer than the sampler's precision).
    constexpr double kWhole = 1e-3;
    auto whole = [](double v, int64_t& n) {
        n = std::llround(v);
        return std::fabs(v - double(n)) <= kWhole;
    };
    int64_t across = 0, down = 0, sx = 0, sy = 0;
    if (!whole(double(right) - double(left), across) || !whole(double(bottom) - double(top), down)
        || !whole(double(left) * double(w), sx) || !whole(double(top) * double(h), sy)
        || across * w != int64_t(target.getWidth()) || down * h != int64_t(target.getHeight()))
        return false;
    // Each tile shows the input from (sx, sy) on, wrapped: up to four pieces.
    sx = (sx % w + w) % w;
    sy = (sy % h + h) % h;
    auto& context = Media::Direct3DService::Get().context();
    auto lock = context.lock();
    const int64_t columns[2][3] = {{sx, 0, w - sx}, {0, w - sx, sx}}; // source x, target x, width
    const int64_t rows[2][3] = {{sy, 0, h - sy}, {0, h - sy, sy}};
    for (int64_t i = 0; i < down; ++i)
        for (int64_t j = 0; j < across; ++j)
            for (const auto& r : rows)
                for (const auto& c : columns) {
                    if (c[2] == 0 || r[2] == 0)
                        continue;
                    if (!context.copyRegion(*target.getTexture(), uint32_t(j * w + c[1]), uint32_t(i * h + r[1]),
                            *input.getTexture(), uint32_t(c[0]), uint32_t(r[0]), uint32_t(c[2]), uint32_t(r[2])))
                        return false;
                }
    return true;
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
