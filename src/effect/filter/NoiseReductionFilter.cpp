#include "effect/filter/NoiseReductionFilter.h"

#include <algorithm>
#include <array>
#include <string>

#include "effect/filter/FilterCompute.h"
#include "media/ComputeShader.h"
#include "media/ConstantBufferCommon.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"ノイズ除去";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"強さ", 100, 0, 100, 0.1),
        Items::number(u"範囲", 2, 1, 8, 1),
        Items::number(u"しきい値", 20, 0, 200, 1),
    };
    return table;
}

enum Item { kLevel, kRange, kLimit };

// The largest radius by its row, and the block of pixels one work group walks
// (noise_reduction.glsl).
constexpr int32_t kMostRange = 8;
constexpr uint32_t kColumns = 64, kRows = 32;

} // namespace

struct NoiseReductionFilterShaders {
    // One pass per radius: the square it holds in registers has a fixed size.
    NoiseReductionFilterShaders()
    {
        for (int32_t r = 1; r <= kMostRange; ++r)
            pass[size_t(r - 1)].loadEmbedded("noise_reduction_" + std::to_string(r) + ".comp");
    }
    std::array<Media::ComputeShader, kMostRange> pass;
    Media::ConstantBufferCommon constants{16};
};

std::shared_ptr<NoiseReductionFilterShaders> NoiseReductionFilter::makeCommonResource()
{
    return std::make_shared<NoiseReductionFilterShaders>();
}

NoiseReductionFilter::NoiseReductionFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"加工", itemTable())
{
}

Media::ResourceBufferPtr NoiseReductionFilter::process(Media::ResourceBufferPtr input,
    Render::RenderSection& section)
{
    const int32_t r = std::clamp(roundedNumber(kRange, section), 1, kMostRange);
    const float square = float((2 * r + 1) * (2 * r + 1));
    const struct {
        int32_t range;
        float level;
        float limit;
        float pad;
    } constants{r, float(number(kLevel, section) / 100.0) / square, float(number(kLimit, section) / 512.0), 0};
    const uint32_t w = input->getWidth(), h = input->getHeight();
    // The pass writes every pixel.
    auto result = Media::ResourceBuffer::createForFullDraw(w, h);
    if (!result->hasTexture())
        return result;
    NoiseReductionFilterShaders& s = shaders();
    const uint32_t blocks = ((w + kColumns - 1) / kColumns) * ((h + kRows - 1) / kRows);
    FilterCompute::dispatchLines(s.pass[size_t(r - 1)], s.constants, &constants, {input.get()}, {result.get()},
        blocks * kColumns, kColumns);
    return result;
}

const EffectKind NoiseReductionFilter::kind{56, kName, &registerBuiltin<NoiseReductionFilter>};

} // namespace Effect
