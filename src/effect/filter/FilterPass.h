#pragma once
// What every built-in filter body shares: the number conventions of the items, new
// working buffers, and the passes over a whole target. A pass binds its target, its inputs
// at texture slots 0 and 1 and its constants at slot 0, draws one full-target quad whose
// pixel shader sees the pixel centre, and unbinds. Constants are copied into the draw's
// own ring slot when the draw is recorded, under the context's lock, so a later pass never
// rewrites what an earlier one reads.
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

#include "effect/BuiltinEffect.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "render/RenderSection.h"
#include "media/PixelShader.h"
#include "media/ResourceBuffer.h"
#include "shader/BlendStateList.h"
#include "shader/ComResource.h"

namespace Effect {

namespace FilterPass {

using Blend = Shader::BlendStateList::Index;
using Color = std::array<float, 4>;

// Integers taken from number items: rounded half away from zero.
inline int32_t rounded(double value) { return static_cast<int32_t>(std::lround(value)); }
// Degrees to radians, in single precision.
constexpr float kRadian = 0.017453292f;

// A new working buffer, transparent (a side below 0 counts as 0, above 16384 as 16384).
Media::ResourceBufferPtr newBuffer(int64_t width, int64_t height);
// The same, not cleared, for a pass that writes every pixel of it.
Media::ResourceBufferPtr newBufferForFullDraw(int64_t width, int64_t height);

// Samplers of the shared list that filters read through.
enum Sampler : int { kNoSampler = -1, kLinearBorder = 0, kLinearClamp = 1, kLinearWrap = 2 };

// One pass of a pixel shader over the whole target: inputs at texture slots 0 and 1 (none,
// the first, or both), bytes of constants at slot 0 (none when null), the blend state and
// the sampler at slot 0. A target or input of no pixels draws nothing.
void draw(Media::PixelShader& shader, Media::ResourceBuffer& target, Media::ResourceBuffer* input0,
    Media::ResourceBuffer* input1, const void* constants, uint32_t bytes, Blend blend = Blend::kCopy,
    Sampler sampler = kNoSampler);
template <class Constants>
void draw(Media::PixelShader& shader, Media::ResourceBuffer& target, Media::ResourceBuffer* input0,
    Media::ResourceBuffer* input1, const Constants& constants, Blend blend = Blend::kCopy, Sampler sampler = kNoSampler)
{
    static_assert(sizeof(Constants) % 16 == 0, "constants are whole 16-byte rows");
    draw(shader, target, input0, input1, &constants, sizeof(Constants), blend, sampler);
}

// The up to four bands of a width x height target around the rectangle inner (inside it):
// above and below it across the whole width, left and right of it between them.
std::array<Media::PixelRect, 4> bandsAround(Media::PixelRect inner, int32_t width, int32_t height);

// The same pass, copy blended, over rectangles of the target only; the rest of it keeps what
// it holds.
void drawOver(Media::PixelShader& shader, Media::ResourceBuffer& target, Media::ResourceBuffer* input0,
    Media::ResourceBuffer* input1, const void* constants, uint32_t bytes, std::span<const Media::PixelRect> rects);
template <class Constants>
void drawOver(Media::PixelShader& shader, Media::ResourceBuffer& target, Media::ResourceBuffer* input0,
    Media::ResourceBuffer* input1, const Constants& constants, std::span<const Media::PixelRect> rects)
{
    static_assert(sizeof(Constants) % 16 == 0, "constants are whole 16-byte rows");
    drawOver(shader, target, input0, input1, &constants, sizeof(Constants), rects);
}

// The same pass, copy blended, where the caller knows it copies the input: every target
// pixel (x, y) of the rectangle inner that has an input pixel (x + offsetX, y + offsetY) is
// that pixel. Those are copied from the input, and the shader draws only the rest of the
// target: a software device copies a picture several times faster than it draws one.
void drawAroundCopy(Media::PixelShader& shader, Media::ResourceBuffer& target, Media::ResourceBuffer& input,
    Media::ResourceBuffer* input1, const void* constants, uint32_t bytes, Media::PixelRect inner, int32_t offsetX,
    int32_t offsetY);
template <class Constants>
void drawAroundCopy(Media::PixelShader& shader, Media::ResourceBuffer& target, Media::ResourceBuffer& input,
    Media::ResourceBuffer* input1, const Constants& constants, Media::PixelRect inner, int32_t offsetX, int32_t offsetY)
{
    static_assert(sizeof(Constants) % 16 == 0, "constants are whole 16-byte rows");
    drawAroundCopy(shader, target, input, input1, &constants, sizeof(Constants), inner, offsetX, offsetY);
}

// The shared passes of the image shader set (constants in the general 16-byte buffer).
// Every colour "color" below is premultiplied and drawn with the blend given.
void fill(Media::ResourceBuffer& target, const Color& color, Blend blend = Blend::kCopy);
void copy(Media::ResourceBuffer& target, Media::ResourceBuffer& input, Blend blend = Blend::kCopy);
// target (x, y) = input (x + offsetX, y + offsetY), transparent outside the input.
void offsetCopy(Media::ResourceBuffer& target, Media::ResourceBuffer& input, int32_t offsetX, int32_t offsetY,
    Blend blend = Blend::kCopy);
// e = max(luma - threshold, 0) x ratio; colour min(rgb x e, limit), alpha min(e, 1).
void lightExtract(Media::ResourceBuffer& target, Media::ResourceBuffer& input, float threshold, float ratio,
    float limit);
// Colour c (kept to 0..1) becomes e^(c x base + 1); alpha kept.
void exponential(Media::ResourceBuffer& target, Media::ResourceBuffer& input, float base);
// Colour v becomes (ln v - 1) x baseInverse, never below 0; alpha kept.
void logarithm(Media::ResourceBuffer& target, Media::ResourceBuffer& input, float baseInverse);
// Output row (column) n = mean of input rows (columns) n x step + offset ... + step - 1, each
// clamped into the input.
void columnReduce(Media::ResourceBuffer& target, Media::ResourceBuffer& input, int32_t step, int32_t offset);
void rowReduce(Media::ResourceBuffer& target, Media::ResourceBuffer& input, int32_t step, int32_t offset);

// A weighted gather along a line (the directional blur's and the glow's rays): the shader
// reads offset, step, stepRatio and sampleNum. The line reaches length pixels along angle
// (degrees; 0 points down, 90 across) in max(5, min(length, diagonal)) samples; the input's
// middle sits on the target's middle. A shader that skips the lines that gather nothing reads
// at texture slot 1 which 8 x 8 tiles of the target may gather anything.
void lineGather(Media::PixelShader& shader, Media::ResourceBuffer& target, Media::ResourceBuffer& input, float length,
    float angle, float stepRatio, Blend blend, Media::ResourceBuffer* targetTiles = nullptr);
// The constants of that gather, from the input's and the target's sizes.
struct LineConstants {
    float offset[2];
    float step[2];
    float stepRatio;
    int32_t sampleNum;
    int32_t tileStride; // samples at most 8 pixels apart
    float pad;
};
LineConstants lineConstants(uint32_t inputWidth, uint32_t inputHeight, uint32_t targetWidth, uint32_t targetHeight,
    float length, float angle, float stepRatio);

// The bright parts of the input, in a new buffer of its size: a light extract with ratio and
// limit gain; with a colour, every light pixel takes that colour keeping its alpha.
Media::ResourceBufferPtr extractLight(Media::ResourceBuffer& input, float threshold, float gain, const Color* color);
// Draws the layer into the target with their middles on each other (offsets by integer
// halves of the size differences).
void drawCentred(Media::ResourceBuffer& target, Media::ResourceBuffer& layer, Blend blend);

// Copies the whole of part into the target with its top-left pixel at (x, y): a pass drawn
// over a box of a picture, put back into it. Nothing is copied unless it fits.
void place(Media::ResourceBuffer& target, const Media::ResourceBuffer& part, int32_t x, int32_t y);

// A copy of the buffer (same size and content).
Media::ResourceBufferPtr duplicate(Media::ResourceBuffer& input);

// The input's size reduced by factor in both directions (rounded up): a column reduce then a
// row reduce, each with step factor and offset 0. The input is read, not consumed.
Media::ResourceBufferPtr reduce(Media::ResourceBuffer& input, int32_t factor);

} // namespace FilterPass

// Base of the built-in video filters. T::process(input, section) is the body: it owns the
// input and returns it (changed or not), a new picture (the input then goes with the local
// that held it), or none. Whatever a body throws, the input and every temporary of the call
// are freed on the way out and the caller's slot is left empty.
template <class T, class Base = EffectBase>
class BuiltinFilter : public BuiltinEffect<T, Base> {
public:
    void filterVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section,
        std::unique_ptr<Media::ResourceBuffer>& in) override
    {
        Media::ResourceBufferPtr input = std::move(in);
        out.reset();
        if (!input)
            return;
        out = static_cast<T*>(this)->process(std::move(input), section);
    }

protected:
    using BuiltinEffect<T, Base>::BuiltinEffect;

    // Item values at the section's frame.
    double number(size_t i, const Render::RenderSection& section) const
    {
        return this->table.number(i).getCurrentValue(section);
    }
    int32_t roundedNumber(size_t i, const Render::RenderSection& section) const
    {
        return FilterPass::rounded(number(i, section));
    }
    bool checked(size_t i) const { return this->table.check(i).value; }
    int32_t selected(size_t i) const { return this->table.select(i).value; }
    // A colour item as (R / 255, G / 255, B / 255, 1), as the section shows it (an expanded
    // colour may stand in for it); an optional colour left unset gives none.
    bool color(size_t i, const Render::RenderSection& section, FilterPass::Color& rgba) const
    {
        const EffectItemColor& item = this->table.color(i);
        if (item.unspecified)
            return false;
        rgba = item.toColorF(section);
        return true;
    }
};

// Base of the built-in filters with shaders of their own: R (the class's shaders and
// constants, declared ahead of the class and defined in its source file, which also
// defines T::makeCommonResource) is made once per kind and shared by every clone. The
// registered instance loads it at registration when the GPU is up, so a refused shader
// fails the kind's registration; without a GPU, or while the program's device is still
// being made at start-up, it is loaded at first use.
template <class T, class R, class Base = EffectBase>
class FilterEffect : public BuiltinFilter<T, Base> {
public:
    void createCommonResource() override
    {
        if (resource)
            return;
        auto made = std::make_shared<Media::ComResource<R>>();
        made->setGenerator([] { return T::makeCommonResource(); });
        if (Media::Direct3DService::deviceUp())
            made->createResource();
        resource = std::move(made);
    }
    void shareResource(const EffectBase& other) override
    {
        resource = dynamic_cast<const FilterEffect&>(other).resource;
    }
    // Whether this instance holds the kind's shaders (tests of the sharing).
    const void* commonResource() const { return resource.get(); }

protected:
    using BuiltinFilter<T, Base>::BuiltinFilter;
    // The kind's shaders; throws on an instance that was never given them.
    R& shaders() const
    {
        if (!resource)
            throw System::Exception::make("Effect::FilterEffect::shaders", "common resource not created.");
        return *resource->createResource();
    }

    std::shared_ptr<Media::ComResource<R>> resource;
};

} // namespace Effect
