#include "effect/filter/BokashiFilter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include <string>

#include "media/ComputeShader.h"
#include "media/ConstantBufferCommon.h"
#include "media/PixelShader.h"
#include "effect/filter/FilterCompute.h"
#include "effect/filter/TransitionHooks.h"
#include "shader/ComResource.h"
#include "system/Exception.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"ぼかし";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"範囲", 5, 0, 1000, 1),
        Items::number(u"縦横比", 0, -100, 100, 0.01),
        Items::number(u"光の強さ", 0, 0, 60, 0.1),
        Items::check(u"サイズ固定", false),
    };
    return table;
}

} // namespace

BokashiFilter::BokashiFilter()
    : BuiltinFilter(kName, kFilter, kVideo, 1, u"ぼかし", itemTable())
{
}

// From this radius of an axis on, its passes run on the compute shaders: a running sum
// costs the same at any radius, a direct sum grows with it. On the software rasteriser a
// texel load costs about twice a stored pixel, so the direct sum of seven texels per pixel
// already takes more processor time than the walk (which the other programs on a busy
// machine leave us little of).
constexpr int32_t kComputeRadius = 3;
// The lines of one compute work group (the shaders' local sizes): one pass, and both
// passes of an axis in one.
constexpr uint32_t kLinesPerGroup = 64;
constexpr uint32_t kPairLinesPerGroup = 16;

// The ways a compute walk may read and write: a line walk down writes its target transposed
// (rows become columns) when a walk across follows, and the walks after it read it so (see
// blur). Across from the picture, down from it, down into a transposed target, down from a
// transposed picture into one, across from a transposed picture.
enum Way { kAcross, kDown, kDownToTransposed, kDownTransposed, kAcrossFromTransposed, kWays };

// The shader's way for the axis and how input and target are stored; a target across is
// never transposed.
constexpr Way wayOf(int axis, bool inputTransposed, bool targetTransposed)
{
    if (axis == 0)
        return inputTransposed ? kAcrossFromTransposed : kAcross;
    if (inputTransposed)
        return kDownTransposed;
    return targetTransposed ? kDownToTransposed : kDown;
}

// The six box passes: [mode][axis], axis 0 across and 1 down, their line walks in every way,
// and the grow-mode pair of passes per axis; made on first use.
class BokashiFilter::CommonResource {
public:
    CommonResource()
    {
        shaders.setGenerator([] { return std::make_shared<Shaders>(); });
    }

    // One box pass of radius r from the input into a new buffer, on the compute shaders
    // when asked, which may read and write transposed pictures.
    Media::ResourceBufferPtr pass(Media::ResourceBuffer& input, int mode, int axis, int32_t r, bool compute,
        bool inputTransposed, bool targetTransposed)
    {
        const bool grow = mode == kGrow;
        uint32_t width = 0, height = 0;
        // Both ways of the pass write every pixel of the target.
        auto target = makeTarget(input, axis, grow ? 2u * static_cast<uint32_t>(r) : 0u, inputTransposed,
            targetTransposed, width, height);
        const struct {
            int32_t width, height, range;
            float divide;
        } constants{static_cast<int32_t>(width), static_cast<int32_t>(height), r,
            1.0f / static_cast<float>(2 * r + 1)};
        Shaders& s = *shaders.createResource();
        std::lock_guard lock(mutex);
        if (!compute) {
            s.constants.update(&constants);
            s.pass[mode][axis].drawFromResourceWithConstants(*target, input, &s.constants, nullptr);
            return target;
        }
        FilterCompute::dispatchLines(s.line[mode][wayOf(axis, inputTransposed, targetTransposed)], s.constants,
            &constants, {&input}, {target.get()}, axis == 1 ? width : height, kLinesPerGroup);
        return target;
    }

    // Grow-mode passes of radii r1 then r2 along one axis, as one pass of their trapezoid:
    // a direct sum, or on the compute shaders two running sums in one walk of each line,
    // which may read (across) or write (down) a transposed picture.
    Media::ResourceBufferPtr growPair(Media::ResourceBuffer& input, int axis, int32_t r1, int32_t r2, bool compute,
        bool inputTransposed, bool targetTransposed)
    {
        uint32_t width = 0, height = 0;
        auto target = makeTarget(input, axis, 2u * static_cast<uint32_t>(r1 + r2), inputTransposed, targetTransposed,
            width, height);
        const float divide = 1.0f / (static_cast<float>(2 * r1 + 1) * static_cast<float>(2 * r2 + 1));
        Shaders& s = *shaders.createResource();
        std::lock_guard lock(mutex);
        if (!compute) {
            const struct {
                int32_t range, range2;
                float divide, pad;
            } constants{r1, r2, divide, 0};
            s.constants.update(&constants);
            s.pair[axis].drawFromResourceWithConstants(*target, input, &s.constants, nullptr);
            return target;
        }
        const struct {
            int32_t width, height, range;
            float divide;
            int32_t range2, pad[3];
        } constants{static_cast<int32_t>(width), static_cast<int32_t>(height), r1, divide, r2, {}};
        FilterCompute::dispatchLines(s.pairLine[wayOf(axis, inputTransposed, targetTransposed)], s.pairConstants,
            &constants, {&input}, {target.get()}, axis == 1 ? width : height, kPairLinesPerGroup);
        return target;
    }

private:
    // The target of a pass that grows the picture along the axis, stored transposed when
    // asked; width and height receive its size as the picture has it (each side as the
    // buffer clamps it).
    static Media::ResourceBufferPtr makeTarget(const Media::ResourceBuffer& input, int axis, uint32_t growth,
        bool inputTransposed, bool targetTransposed, uint32_t& width, uint32_t& height)
    {
        width = (inputTransposed ? input.getHeight() : input.getWidth()) + (axis == 0 ? growth : 0);
        height = (inputTransposed ? input.getWidth() : input.getHeight()) + (axis == 1 ? growth : 0);
        auto target = targetTransposed ? Media::ResourceBuffer::createForFullDraw(height, width)
                                       : Media::ResourceBuffer::createForFullDraw(width, height);
        width = targetTransposed ? target->getHeight() : target->getWidth();
        height = targetTransposed ? target->getWidth() : target->getHeight();
        return target;
    }

    struct Shaders {
        Shaders()
        {
            static constexpr const char* kNames[3] = {"bokashi_grow", "bokashi_zero", "bokashi_clamp"};
            static constexpr const char* kWayNames[kWays]
                = {"_h", "_v", "_v_to_transposed", "_v_transposed", "_h_from_transposed"};
            for (int m = 0; m < 3; ++m) {
                pass[m][0].loadEmbedded(std::string(kNames[m]) + "_h.frag");
                pass[m][1].loadEmbedded(std::string(kNames[m]) + "_v.frag");
                for (int w = 0; w < kWays; ++w)
                    line[m][w].loadEmbedded(std::string(kNames[m]) + kWayNames[w] + ".comp");
            }
            pair[0].loadEmbedded("bokashi_pair_h.frag");
            pair[1].loadEmbedded("bokashi_pair_v.frag");
            // Both passes of an axis in one walk leave nothing between them to transpose.
            for (int w : {kAcross, kDown, kDownToTransposed, kAcrossFromTransposed})
                pairLine[w].loadEmbedded(std::string("bokashi_pair") + kWayNames[w] + ".comp");
        }
        std::array<std::array<Media::PixelShader, 2>, 3> pass;
        std::array<std::array<Media::ComputeShader, kWays>, 3> line;
        std::array<Media::PixelShader, 2> pair;
        std::array<Media::ComputeShader, kWays> pairLine;
        Media::ConstantBufferCommon constants{16};
        Media::ConstantBufferCommon pairConstants{32};
    };
    Media::ComResource<Shaders> shaders;
    // The constants are shared: one pass at a time.
    std::mutex mutex;
};

void BokashiFilter::createCommonResource()
{
    if (!resource)
        resource = std::make_shared<CommonResource>();
}

void BokashiFilter::shareResource(const EffectBase& other)
{
    resource = dynamic_cast<const BokashiFilter&>(other).resource;
}

Media::ResourceBufferPtr BokashiFilter::blur(Media::ResourceBufferPtr input, int32_t size, float aspect,
    int32_t mode) const
{
    if (size <= 0 || !input)
        return input;
    if (!resource)
        throw System::Exception::make("Effect::BokashiFilter::blur", "common resource not created.");
    if (mode != kKeepTransparent && mode != kKeepClamp)
        mode = kGrow;
    auto shortened = [size](float factor) {
        const float r = std::trunc(factor * static_cast<float>(size));
        return r < 1.0f ? 0 : static_cast<int32_t>(r);
    };
    const int32_t vertical = aspect > 0.0f ? shortened(1.0f - aspect) : size;
    const int32_t horizontal = aspect < 0.0f ? shortened(1.0f + aspect) : size;
    // Two passes per axis: r - r/2, then r/2. Each axis's passes act on its own coordinate
    // alone, so the axes' passes may run one axis after the other.
    const struct {
        int axis;
        int32_t radius;
    } axes[] = {{1, vertical}, {0, horizontal}};
    // Both axes on the compute shaders: the picture between them is kept transposed. A
    // software device stores each pixel of a walk apart, and the walks down then store their
    // pixels one beside the other (in the picture's own layout they lie a row apart, which
    // costs a walk down nearly twice the time).
    const bool transposed = vertical >= kComputeRadius && horizontal >= kComputeRadius;
    bool stored = false; // whether the input is stored transposed
    for (const auto& a : axes) {
        const int32_t r1 = a.radius - a.radius / 2, r2 = a.radius / 2;
        // Long radii walk each line once with a running sum instead of reading 2r + 1 texels
        // per pixel.
        const bool compute = a.radius >= kComputeRadius;
        if (r1 <= 0)
            continue;
        const bool store = transposed && a.axis == 1;
        if (mode == kGrow) {
            input = resource->growPair(*input, a.axis, r1, r2, compute, stored, store);
            stored = store;
            continue;
        }
        input = resource->pass(*input, mode, a.axis, r1, compute, stored, store);
        stored = store;
        if (r2 > 0)
            input = resource->pass(*input, mode, a.axis, r2, compute, stored, store);
    }
    return input;
}

std::shared_ptr<BokashiFilter> BokashiFilter::registered()
{
    auto* service = EffectService::get();
    if (!service)
        throw System::Exception::make("Effect::EffectService::getDefaultEffect", "default effect not found");
    return service->getDefaultEffect<BokashiFilter>(kName);
}

Media::ResourceBufferPtr BokashiFilter::blurOnce(Media::ResourceBufferPtr input, uint32_t radius) const
{
    if (radius == 0 || !input)
        return input;
    if (!resource)
        throw System::Exception::make("Effect::BokashiFilter::blurOnce", "common resource not created.");
    const int32_t r = static_cast<int32_t>(std::min<uint32_t>(radius, Media::ResourceBuffer::kMaxSide));
    // On the compute shaders the picture between the axes is kept transposed, as in blur.
    const bool compute = r >= kComputeRadius;
    input = resource->pass(*input, kGrow, 1, r, compute, false, compute);
    return resource->pass(*input, kGrow, 0, r, compute, compute, false);
}

Media::ResourceBufferPtr BokashiFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const int32_t mode = checked(3) ? kKeepClamp : kGrow;
    const int32_t size = roundedNumber(0, section);
    const float aspect = static_cast<float>(number(1, section) / 100.0);
    const int32_t light = roundedNumber(2, section);
    if (light <= 0)
        return blur(std::move(input), size, aspect, mode);
    // Averaged in the exponential domain, bright pixels outweigh dark ones.
    const float k = 1.0f + 0.15f * static_cast<float>(light);
    auto expanded = FilterPass::newBuffer(input->getWidth(), input->getHeight());
    FilterPass::exponential(*expanded, *input, k);
    input.reset();
    expanded = blur(std::move(expanded), size, aspect, mode);
    auto result = FilterPass::newBuffer(expanded->getWidth(), expanded->getHeight());
    FilterPass::logarithm(*result, *expanded, 1.0f / k);
    return result;
}

namespace {

// The registered default instance also serves the wipe masks of scene changes.
void registerWithTransitions(EffectService& service)
{
    registerForTransitions<BokashiFilter>(service, "Effect::BokashiFilter",
        [](Resource::TransitionEffects& effects, auto get) {
            effects.blur = [get](Media::ResourceBufferPtr image, int size) {
                return get()->blur(std::move(image), size, 0.0f, BokashiFilter::kKeepClamp);
            };
        });
}

} // namespace

const EffectKind BokashiFilter::kind{31, kName, &registerWithTransitions};

} // namespace Effect
