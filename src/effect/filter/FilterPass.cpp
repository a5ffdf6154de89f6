/*
 * Draws the pixel shader passes that the filters share. A caller makes a target with one of the
 * buffer functions and calls a wrapper such as fill or offsetCopy, which packs its arguments into
 * a 16-byte row and picks a shader from the image set. The draws end in drawPass, which takes the
 * context lock, uploads the constants, sets sampler and blend state and records the draw. The
 * constant buffers are static and shared by the passes, so they are filled only under that lock.
 * Two functions also copy texture regions directly, without a shader.
 */
#include "effect/filter/FilterPass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/ConstantBufferCommon.h"
#include "resource/ResourceService.h"
#include "shader/SamplerStateList.h"

namespace Effect::FilterPass {

namespace {

// Positions of the shared passes in the image shader set.
enum ImageShader : size_t {
    // These are indexes into the set held by ResourceService and must follow its order: a wrong
    // one would run another shader with these constants.
    kCopyShader = 2,
    kFillShader = 3,
    kOffsetCopyShader = 5,
    kRowReduceShader = 17,
    kColumnReduceShader = 18,
    kLightExtractShader = 20,
    kExponentialShader = 21,
    kLogarithmShader = 22,
};

Media::PixelShader& imageShader(ImageShader index)
{
    return Resource::ResourceService::Get().shaders().image(index);
}

// Constant buffers by size in 16-byte rows: their bytes are copied into the ring when the
// draw is recorded, so one buffer per size serves every pass.
Media::ConstantBufferCommon& constantsOfSize(uint32_t bytes)
{
    static Media::ConstantBufferCommon buffers[4] = {
        Media::ConstantBufferCommon(16), Media::ConstantBufferCommon(32), Media::ConstantBufferCommon(48),
        Media::ConstantBufferCommon(64)};
    // Rounds up to whole rows: 20 bytes give 35 / 16 = 2 rows, the 32-byte buffer. Sizes above 64
    // also get the last buffer, so a pass can use at most 64 bytes of constants.
    const uint32_t rows = std::clamp<uint32_t>((bytes + 15) / 16, 1, 4);
    return buffers[rows - 1];
}

// The 16-byte constants of the shared passes.
struct Floats {
    float f[4];
};
// Kept apart from Floats because the bytes reach the shader unconverted: an integer stored as a
// float would arrive as a different bit pattern.
struct Ints {
    int32_t i[4];
};

} // namespace

namespace {

uint32_t side(int64_t v)
{
    // Clamped while still signed and 64 bits wide: a negative side becomes 0 instead of wrapping
    // to a huge unsigned one.
    return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, Media::ResourceBuffer::kMaxSide));
}

} // namespace

Media::ResourceBufferPtr newBuffer(int64_t width, int64_t height)
{
    return std::make_unique<Media::ResourceBuffer>(side(width), side(height));
}

// For targets whose every pixel the next pass writes; where some may stay undrawn, use newBuffer.
Media::ResourceBufferPtr newBufferForFullDraw(int64_t width, int64_t height)
{
    return Media::ResourceBuffer::createForFullDraw(side(width), side(height));
}

namespace {

// A pass over the whole target, or over the rectangles given only.
void drawPass(Media::PixelShader& shader, Media::ResourceBuffer& target, Media::ResourceBuffer* input0,
    Media::ResourceBuffer* input1, const void* constants, uint32_t bytes, Blend blend, Sampler sampler,
    std::span<const Media::PixelRect> rects)
{
    // A picture of no pixels has nothing to draw or to read.
    if (!target.hasTexture() || (input0 && !input0->hasTexture()) || (input1 && !input1->hasTexture()))
        return;
    auto& direct3D = Media::Direct3DService::Get();
    auto& context = direct3D.context();
    // Held until the draw is recorded, as the constant buffer and the bindings are shared with
    // other passes.
    auto lock = context.lock();
    if (constants) {
        Media::ConstantBufferCommon& buffer = constantsOfSize(bytes);
        // Zeroed and as large as the biggest buffer, so update can read a full buffer's worth even
        // when the caller's struct is shorter.
        alignas(16) uint8_t row[64] = {};
        std::memcpy(row, constants, std::min<uint32_t>(bytes, sizeof row));
        buffer.update(row);
        context.setConstantBuffer(0, &buffer.get());
    }
    if (sampler != kNoSampler)
        direct3D.bindPixelSampler0(Shader::SamplerStateList::shared()[sampler].createResource());
    // The blend value is used directly as an index, as the sampler is above, so both enums must
    // keep the order of their state lists.
    const Platform::GpuBlendState* state = Shader::BlendStateList::shared()[blend].createResource();
    if (!rects.empty())
        shader.drawOver(target, input0, input1, rects, state);
    else if (input1)
        shader.drawTwoInputs(target, *input0, *input1, state);
    else if (input0)
        shader.drawFromResource(target, *input0, state);
    else
        shader.drawNoInput(target, nullptr, state);
}

} // namespace

void draw(Media::PixelShader& shader, Media::ResourceBuffer& target, Media::ResourceBuffer* input0,
    Media::ResourceBuffer* input1, const void* constants, uint32_t bytes, Blend blend, Sampler sampler)
{
    // The empty rectangle list stands for the whole target.
    drawPass(shader, target, input0, input1, constants, bytes, blend, sampler, {});
}

// The top and bottom bands take the full width and the side bands only the rows between, so no
// pixel is drawn twice. For 100 x 80 and an inner of 10, 20, 90, 60 the sides are 0, 20, 10, 60
// and 90, 20, 100, 60. The inner rectangle must lie within the picture.
std::array<Media::PixelRect, 4> bandsAround(Media::PixelRect inner, int32_t width, int32_t height)
{
    const int32_t l = inner.left, t = inner.top, r = inner.right, b = inner.bottom;
    return {{{0, 0, width, t}, {0, b, width, height}, {0, t, l, b}, {r, t, width, b}}};
}

// The test for an empty list is essential: drawPass would take it as the whole target.
void drawOver(Media::PixelShader& shader, Media::ResourceBuffer& target, Media::ResourceBuffer* input0,
    Media::ResourceBuffer* input1, const void* constants, uint32_t bytes, std::span<const Media::PixelRect> rects)
{
    // No rectangles draw nothing (the pass leaves out empty ones itself).
    if (!rects.empty())
        drawPass(shader, target, input0, input1, constants, bytes, Blend::kCopy, kNoSampler, rects);
}

// Inside inner the shader must yield the input pixel at the target position plus the offset,
// unchanged, because a plain copy replaces the draw there.
void drawAroundCopy(Media::PixelShader& shader, Media::ResourceBuffer& target, Media::ResourceBuffer& input,
    Media::ResourceBuffer* input1, const void* constants, uint32_t bytes, Media::PixelRect inner, int32_t offsetX,
    int32_t offsetY)
{
    const int64_t w = target.getWidth(), h = target.getHeight();
    // Where the input lies under the target, and inside the target.
    const int64_t left = std::max<int64_t>({inner.left, 0, -int64_t(offsetX)});
    const int64_t top = std::max<int64_t>({inner.top, 0, -int64_t(offsetY)});
    // With a 180-wide input, a 200-wide target and offset -10, the input covers target columns 10
    // to 190, and the copy reads from input column 0.
    const int64_t right = std::min<int64_t>({inner.right, w, int64_t(input.getWidth()) - offsetX});
    const int64_t bottom = std::min<int64_t>({inner.bottom, h, int64_t(input.getHeight()) - offsetY});
    // Below this many pixels the copy saves less than a second draw and a copy cost.
    constexpr int64_t kFewestCopied = 64 * 64;
    // Emptiness is tested before the area, since two negative sides would multiply to a positive
    // one. An overlap of 64 x 63 = 4032 pixels is still drawn whole.
    if (!target.hasTexture() || !input.hasTexture() || right <= left || bottom <= top
        || (right - left) * (bottom - top) < kFewestCopied) {
        drawPass(shader, target, &input, input1, constants, bytes, Blend::kCopy, kNoSampler, {});
        return;
    }
    const Media::PixelRect inside[1] = {{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)}};
    drawOver(shader, target, &input, input1, constants, bytes, bandsAround(inside[0], int32_t(w), int32_t(h)));
    // Pictures of other formats or sample counts cannot be copied into each other: the shader
    // draws the inside too.
    if (!Media::Direct3DService::Get().context().copyRegion(*target.getTexture(), uint32_t(left), uint32_t(top),
            *input.getTexture(), uint32_t(left + offsetX), uint32_t(top + offsetY), uint32_t(right - left),
            uint32_t(bottom - top)))
        drawOver(shader, target, &input, input1, constants, bytes, inside);
}

void fill(Media::ResourceBuffer& target, const Color& color, Blend blend)
{
    const Floats c{{color[0], color[1], color[2], color[3]}};
    draw(imageShader(kFillShader), target, nullptr, nullptr, c, blend);
}

void copy(Media::ResourceBuffer& target, Media::ResourceBuffer& input, Blend blend)
{
    // Without constants drawPass leaves the constant buffer slot alone.
    draw(imageShader(kCopyShader), target, &input, nullptr, nullptr, 0, blend);
}

void offsetCopy(Media::ResourceBuffer& target, Media::ResourceBuffer& input, int32_t offsetX, int32_t offsetY,
    Blend blend)
{
    const Ints c{{offsetX, offsetY, 0, 0}};
    draw(imageShader(kOffsetCopyShader), target, &input, nullptr, c, blend);
}

void lightExtract(Media::ResourceBuffer& target, Media::ResourceBuffer& input, float threshold, float ratio,
    float limit)
{
    const Floats c{{threshold, ratio, limit, 0}};
    draw(imageShader(kLightExtractShader), target, &input, nullptr, c);
}

void exponential(Media::ResourceBuffer& target, Media::ResourceBuffer& input, float base)
{
    const Floats c{{base, 0, 0, 0}};
    draw(imageShader(kExponentialShader), target, &input, nullptr, c);
}

void logarithm(Media::ResourceBuffer& target, Media::ResourceBuffer& input, float baseInverse)
{
    const Floats c{{baseInverse, 0, 0, 0}};
    draw(imageShader(kLogarithmShader), target, &input, nullptr, c);
}

void columnReduce(Media::ResourceBuffer& target, Media::ResourceBuffer& input, int32_t step, int32_t offset)
{
    const Ints c{{step, offset, 0, 0}};
    draw(imageShader(kColumnReduceShader), target, &input, nullptr, c);
}

void rowReduce(Media::ResourceBuffer& target, Media::ResourceBuffer& input, int32_t step, int32_t offset)
{
    const Ints c{{step, offset, 0, 0}};
    draw(imageShader(kRowReduceShader), target, &input, nullptr, c);
}

LineConstants lineConstants(uint32_t inputWidth, uint32_t inputHeight, uint32_t targetWidth, uint32_t targetHeight,
    float length, float angle, float stepRatio)
{
    const float theta = angle * kRadian;
    const float w = float(inputWidth), h = float(inputHeight);
    // Never more samples than the picture's diagonal, never fewer than five.
    const int32_t n = std::max(5, int32_t(std::ceil(std::min(length, std::sqrt(w * w + h * h)))));
    // The n steps together span the full length: length 200 on a 30 x 40 input gives n = 50 and
    // steps of 4 pixels, and the last count is 8 * 50 / 200 = 2. At angle 0 the step points along
    // positive y. The length must be above zero, as it is a divisor.
    return {{(w - float(targetWidth)) * 0.5f, (h - float(targetHeight)) * 0.5f},
        {-std::sin(theta) * length / float(n), std::cos(theta) * length / float(n)}, stepRatio, n,
        std::max(1, int32_t(8.0f * float(n) / length)), 0};
}

void lineGather(Media::PixelShader& shader, Media::ResourceBuffer& target, Media::ResourceBuffer& input, float length,
    float angle, float stepRatio, Blend blend, Media::ResourceBuffer* targetTiles)
{
    const LineConstants constants = lineConstants(input.getWidth(), input.getHeight(), target.getWidth(),
        target.getHeight(), length, angle, stepRatio);
    // The tiles go in as second input; null selects the one-input draw.
    draw(shader, target, &input, targetTiles, constants, blend);
}

Media::ResourceBufferPtr extractLight(Media::ResourceBuffer& input, float threshold, float gain, const Color* color)
{
    auto light = newBuffer(input.getWidth(), input.getHeight());
    lightExtract(*light, input, threshold, gain, gain);
    // Runs after the extraction because it blends onto the light already in the buffer. Only the
    // colour's RGB is used; alpha is set to 1.
    if (color)
        fill(*light, {(*color)[0], (*color)[1], (*color)[2], 1.0f}, Blend::kRecolour);
    return light;
}

void drawCentred(Media::ResourceBuffer& target, Media::ResourceBuffer& layer, Blend blend)
{
    // Half the excess of the layer over the target: 120 on 100 gives 10, 80 on 100 gives -10. The
    // casts come first because an unsigned difference would wrap, and an odd excess rounds towards
    // zero.
    const int32_t dx = (int32_t(layer.getWidth()) - int32_t(target.getWidth())) / 2;
    const int32_t dy = (int32_t(layer.getHeight()) - int32_t(target.getHeight())) / 2;
    offsetCopy(target, layer, dx, dy, blend);
}

void place(Media::ResourceBuffer& target, const Media::ResourceBuffer& part, int32_t x, int32_t y)
{
    // Checked before the casts, which would turn -1 into 4294967295. A negative position or an
    // empty picture leaves the target as it was.
    if (target.hasTexture() && part.hasTexture() && x >= 0 && y >= 0)
        Media::Direct3DService::Get().context().copyRegion(*target.getTexture(), uint32_t(x), uint32_t(y),
            *part.getTexture(), 0, 0, part.getWidth(), part.getHeight());
}

Media::ResourceBufferPtr duplicate(Media::ResourceBuffer& input)
{
    return input.clone();
}

Media::ResourceBufferPtr reduce(Media::ResourceBuffer& input, int32_t factor)
{
    // At least 1, so the divisions below are defined. They round up to keep a partial last block:
    // height 10 with factor 4 gives 3 rows.
    const uint32_t t = static_cast<uint32_t>(std::max(factor, 1));
    auto columns = newBuffer(input.getWidth(), (input.getHeight() + t - 1) / t);
    columnReduce(*columns, input, factor, 0);
    // Works on the already shortened picture: 1920 x 1080 with factor 4 becomes 1920 x 270, then
    // 480 x 270.
    auto reduced = newBuffer((input.getWidth() + t - 1) / t, columns->getHeight());
    rowReduce(*reduced, *columns, factor, 0);
    return reduced;
}

} // namespace Effect::FilterPass
