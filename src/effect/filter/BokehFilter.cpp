#include "effect/filter/BokehFilter.h"

#include <bit>
#include <cstring>
#include <vector>

#include "effect/ChoiceLists.h"
#include "effect/filter/FilterCompute.h"
#include "platform/draw/Canvas.h"
#include "resource/ResourceService.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"レンズブラー";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"範囲", 5, 0, 1000, 1),
        Items::number(u"光の強さ", 32, 0, 60, 0.1),
        Items::select(u"形状", &ChoiceLists::figures(), 1),
        Items::check(u"サイズ固定", false),
    };
    return table;
}

enum Item { kRange, kLight, kFigure, kFixed };

// Kernels up to this width are gathered texel by texel; wider ones over a reduced picture.
constexpr int32_t kDirectWidth = 79;

// What the row walk of the kernel holds (the sizes of its shader's tables), the pixels of
// one invocation's segment of a row and the invocations of a work group.
constexpr size_t kMaxRuns = 128, kMaxTaps = 512;
constexpr int32_t kSegment = 64;
constexpr uint32_t kLinesPerGroup = 16;
// Kernels up to these widths are walked down the target's columns with dense weights (the
// column shaders' sizes: their sides and the neighbouring columns an invocation walks), in
// segments of this many rows, this many invocations a work group.
struct ColumnForm {
    int32_t side, columns;
};
constexpr ColumnForm kNarrowColumns{11, 4}, kWideColumns{21, 4};
constexpr int32_t kColumnSegment = 128;
constexpr uint32_t kColumnsPerGroup = 32;
// Equal weights in a row shorter than this are read as single taps: a run costs two reads
// a pixel.
constexpr int32_t kShortestRun = 3;

// The constants of the row walk: the kernel's rows as runs of one weight and single taps.
struct RowKernel {
    int32_t size[4];
    int32_t origin[4];
    float scale[4];
    int32_t runs[kMaxRuns][4];
    int32_t taps[kMaxTaps][4];
};

// The figure's mask split into runs and taps; false when it has more of them than the walk
// holds (a figure file of many small parts), which the texel-by-texel gather then draws.
bool splitKernel(const Platform::Canvas& mask, RowKernel& kernel)
{
    size_t runs = 0, taps = 0;
    double total = 0;
    for (int j = 0; j < mask.height(); ++j) {
        const uint8_t* row = mask.bits() + size_t(j) * mask.bytesPerLine();
        // Alpha is the fourth byte of each pixel.
        auto alpha = [row](int i) { return row[size_t(i) * 4 + 3]; };
        for (int i = 0; i < mask.width();) {
            int length = 1;
            while (i + length < mask.width() && alpha(i + length) == alpha(i))
                ++length;
            const float weight = float(alpha(i)) / 255.0f;
            if (weight > 0.0f) {
                total += double(weight) * length;
                if (length >= kShortestRun) {
                    if (runs == kMaxRuns)
                        return false;
                    const int32_t run[4] = {j, i, length, std::bit_cast<int32_t>(weight)};
                    std::memcpy(kernel.runs[runs++], run, sizeof run);
                } else {
                    for (int t = 0; t < length; ++t) {
                        if (taps == kMaxTaps)
                            return false;
                        const int32_t tap[4] = {i + t, j, std::bit_cast<int32_t>(weight), 0};
                        std::memcpy(kernel.taps[taps++], tap, sizeof tap);
                    }
                }
            }
            i += length;
        }
    }
    kernel.origin[2] = int32_t(runs);
    kernel.origin[3] = int32_t(taps);
    kernel.scale[0] = total > 0 ? float(1.0 / total) : 0.0f;
    return true;
}

// The constants of the column walk: the kernel's weights dense, row by row.
struct ColumnKernel {
    int32_t size[4];
    int32_t origin[4];
    float scale[4];
    float weights[(kWideColumns.side * kWideColumns.side + 3) / 4 * 4];
};

} // namespace

struct BokehFilterShaders {
    BokehFilterShaders()
    {
        gather.loadEmbedded("bokeh_gather.frag");
        gatherClamped.loadEmbedded("bokeh_gather_clamped.frag");
        reduced.loadEmbedded("bokeh_reduced.frag");
        rows.loadEmbedded("bokeh_rows.comp");
        rowsClamped.loadEmbedded("bokeh_rows_clamped.comp");
        columns.loadEmbedded("bokeh_columns.comp");
        columnsClamped.loadEmbedded("bokeh_columns_clamped.comp");
        wideColumns.loadEmbedded("bokeh_columns_wide.comp");
        wideColumnsClamped.loadEmbedded("bokeh_columns_wide_clamped.comp");
        lightRows.loadEmbedded("bokeh_rows_light.comp");
        lightRowsClamped.loadEmbedded("bokeh_rows_light_clamped.comp");
        lightColumns.loadEmbedded("bokeh_columns_light.comp");
        lightColumnsClamped.loadEmbedded("bokeh_columns_light_clamped.comp");
        lightWideColumns.loadEmbedded("bokeh_columns_wide_light.comp");
        lightWideColumnsClamped.loadEmbedded("bokeh_columns_wide_light_clamped.comp");
    }
    Media::PixelShader gather, gatherClamped, reduced;
    // The direct gather walked along the target's rows, and for small kernels down its
    // columns (narrow and wide); each also with the filter's exponential on the way in and
    // its logarithm on the way out.
    Media::ComputeShader rows, rowsClamped, columns, columnsClamped, wideColumns, wideColumnsClamped;
    Media::ComputeShader lightRows, lightRowsClamped, lightColumns, lightColumnsClamped, lightWideColumns,
        lightWideColumnsClamped;
    Media::ConstantBufferCommon rowConstants{sizeof(RowKernel)};
    Media::ConstantBufferCommon columnConstants{sizeof(ColumnKernel)};
};

std::shared_ptr<BokehFilterShaders> BokehFilter::makeCommonResource()
{
    return std::make_shared<BokehFilterShaders>();
}

BokehFilter::BokehFilter()
    : FilterEffect(kName, kFilter, kVideo, 1, u"ぼかし", itemTable())
{
}

Media::ResourceBufferPtr BokehFilter::walkKernel(Media::ResourceBuffer& input, const Platform::Canvas& mask,
    int64_t tw, int64_t th, bool fixedSize, float lightBase) const
{
    if (mask.format() != Platform::CanvasFormat::Bgra8)
        return nullptr;
    BokehFilterShaders& shaders = this->shaders();
    const int64_t w = input.getWidth(), h = input.getHeight(), e = mask.width();
    // Kernel cell (i, j) of target pixel (x, y) reads the input at the pixel centre plus
    // offset, moved by (i, -(j + 1)) and truncated: whole numbers here.
    const int32_t origin[4] = {int32_t((w - e - tw + 1) / 2), int32_t((h + e - th + 1) / 2 - 1), 0, 0};
    const float scale[4] = {0.0f, lightBase, lightBase > 0.0f ? 1.0f / lightBase : 0.0f, 0.0f};
    const bool light = lightBase > 0.0f;
    if (e <= kWideColumns.side) {
        const ColumnForm form = e <= kNarrowColumns.side ? kNarrowColumns : kWideColumns;
        ColumnKernel kernel{};
        double total = 0;
        for (int j = 0; j < e; ++j)
            for (int i = 0; i < e; ++i) {
                // Alpha is the fourth byte of each pixel.
                const float weight = float(mask.bits()[size_t(j) * mask.bytesPerLine() + size_t(i) * 4 + 3]) / 255.0f;
                kernel.weights[j * form.side + i] = weight;
                total += weight;
            }
        const int32_t segments = int32_t((th + kColumnSegment - 1) / kColumnSegment);
        const int32_t size[4] = {int32_t(tw), int32_t(th), kColumnSegment, segments};
        std::memcpy(kernel.size, size, sizeof size);
        std::memcpy(kernel.origin, origin, sizeof origin);
        std::memcpy(kernel.scale, scale, sizeof scale);
        kernel.scale[0] = total > 0 ? float(1.0 / total) : 0.0f;
        // Every pixel of the target is written.
        auto target = Media::ResourceBuffer::createForFullDraw(uint32_t(tw), uint32_t(th));
        const bool narrow = form.side == kNarrowColumns.side;
        Media::ComputeShader& shader = light
            ? (narrow ? (fixedSize ? shaders.lightColumnsClamped : shaders.lightColumns)
                      : (fixedSize ? shaders.lightWideColumnsClamped : shaders.lightWideColumns))
            : (narrow ? (fixedSize ? shaders.columnsClamped : shaders.columns)
                      : (fixedSize ? shaders.wideColumnsClamped : shaders.wideColumns));
        FilterCompute::dispatchLines(shader, shaders.columnConstants, &kernel, {&input}, {target.get()},
            uint32_t((tw + form.columns - 1) / form.columns) * uint32_t(segments), kColumnsPerGroup);
        return target;
    }
    auto kernel = std::make_unique<RowKernel>();
    if (!splitKernel(mask, *kernel))
        return nullptr;
    std::memcpy(kernel->origin, origin, sizeof(int32_t) * 2);
    kernel->scale[1] = scale[1];
    kernel->scale[2] = scale[2];
    // Every pixel of the target is written.
    auto target = Media::ResourceBuffer::createForFullDraw(uint32_t(tw), uint32_t(th));
    const int32_t segments = int32_t((tw + kSegment - 1) / kSegment);
    kernel->size[0] = int32_t(tw);
    kernel->size[1] = int32_t(th);
    kernel->size[2] = kSegment;
    kernel->size[3] = segments;
    Media::ComputeShader& shader = light ? (fixedSize ? shaders.lightRowsClamped : shaders.lightRows)
                                         : (fixedSize ? shaders.rowsClamped : shaders.rows);
    FilterCompute::dispatchLines(shader, shaders.rowConstants, kernel.get(), {&input}, {target.get()},
        uint32_t(th) * uint32_t(segments), kLinesPerGroup);
    return target;
}

Media::ResourceBufferPtr BokehFilter::bokehBlur(Media::ResourceBufferPtr input, int32_t figure, int32_t s,
    bool fixedSize) const
{
    if (s <= 0)
        return input;
    const int64_t w = input->getWidth(), h = input->getHeight();
    const int64_t tw = fixedSize ? w : w + 2 * int64_t(s), th = fixedSize ? h : h + 2 * int64_t(s);
    const int32_t e = 2 * s + 1;
    const auto& figures = Resource::ResourceService::Get().figureList();
    struct {
        float offset[2];
        float step[2];
        float ratio[2];
        int32_t sampleNum;
        float pad;
    } constants{};
    BokehFilterShaders& shaders = this->shaders();
    auto target = FilterPass::newBuffer(tw, th);
    if (e <= kDirectWidth) {
        // The background figure is drawn at the "scene" size: the kernel's own.
        auto canvas = figures.createMaskCanvas(figure, e, e, e, e);
        if (!canvas)
            return input;
        if (auto walked = walkKernel(*input, *canvas, tw, th, fixedSize, 0.0f))
            return walked;
        auto mask = figures.createMaskImage(figure, e, e, e, e);
        if (!mask)
            return input;
        constants.offset[0] = float(w - e - tw) * 0.5f;
        constants.offset[1] = float(h + e - th) * 0.5f;
        constants.sampleNum = e;
        FilterPass::draw(fixedSize ? shaders.gatherClamped : shaders.gather, *target, input.get(), mask.get(),
            constants);
        return target;
    }
    const int32_t t = e / 80 + 1;
    const int32_t n = (t + e) / t;
    auto mask = figures.createMaskImage(figure, n, n, n, n);
    if (!mask)
        return input;
    auto reduced = FilterPass::reduce(*input, t);
    input.reset();
    const float fw = float(w), fh = float(h), ft = float(t);
    constants.ratio[0] = 1.0f / fw;
    constants.ratio[1] = 1.0f / fh;
    constants.step[0] = ft / fw;
    constants.step[1] = ft / fh;
    constants.offset[0] = (float(w - tw) * 0.5f) / fw - (ft / fw) * float(n - 1) * 0.5f;
    constants.offset[1] = (ft / fh) * float(n + 1) * 0.5f + (float(h - th) * 0.5f) / fh;
    constants.sampleNum = n;
    FilterPass::draw(shaders.reduced, *target, reduced.get(), mask.get(), constants, FilterPass::Blend::kCopy,
        fixedSize ? FilterPass::kLinearClamp : FilterPass::kLinearBorder);
    return target;
}

Media::ResourceBufferPtr BokehFilter::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const float k = 1.0f + 0.15f * float(number(kLight, section));
    const int32_t s = roundedNumber(kRange, section);
    const bool fixed = checked(kFixed);
    if (s > 0 && 2 * s + 1 <= kDirectWidth) {
        // The exponential and the logarithm taken as the kernel reads and writes, without a
        // picture of their own.
        const int32_t e = 2 * s + 1;
        const int64_t w = input->getWidth(), h = input->getHeight();
        auto mask = Resource::ResourceService::Get().figureList().createMaskCanvas(selected(kFigure), e, e, e, e);
        if (mask)
            if (auto walked = walkKernel(*input, *mask, fixed ? w : w + 2 * s, fixed ? h : h + 2 * s, fixed, k))
                return walked;
    }
    auto expanded = FilterPass::newBuffer(input->getWidth(), input->getHeight());
    FilterPass::exponential(*expanded, *input, k);
    input.reset();
    expanded = bokehBlur(std::move(expanded), selected(kFigure), s, fixed);
    auto result = FilterPass::newBuffer(expanded->getWidth(), expanded->getHeight());
    FilterPass::logarithm(*result, *expanded, 1.0f / k);
    return result;
}

const EffectKind BokehFilter::kind{32, kName, &registerBuiltin<BokehFilter>};

} // namespace Effect
