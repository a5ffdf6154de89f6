#include "effect/filter/ObjectDivide.h"

#include <algorithm>
#include <vector>


namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"オブジェクト分割";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"横分割数", 10, 1, 100, 1),
        Items::number(u"縦分割数", 10, 1, 100, 1),
    };
    return table;
}

enum Item { kAcross, kDown };

// The tiles of one call come in at most two widths and two heights. A tile that comes back
// from the later filters unchanged in size is kept for a later tile of its size: the
// region copy overwrites all of it, so no tile after the first batch needs a new (cleared)
// picture.
class TileSpares {
public:
    Media::ResourceBufferPtr take(int64_t width, int64_t height)
    {
        for (auto& spare : spares)
            if (spare->getWidth() == width && spare->getHeight() == height) {
                auto picture = std::move(spare);
                spare = std::move(spares.back());
                spares.pop_back();
                return picture;
            }
        return FilterPass::newBuffer(width, height);
    }
    void keep(Media::ResourceBufferPtr picture) { spares.push_back(std::move(picture)); }

private:
    std::vector<Media::ResourceBufferPtr> spares;
};

// Tiles are cut a batch at a time before any of them is drawn: a cut between two drawings
// would close the frame's drawing and make the next one wait for everything before it.
constexpr size_t kBatch = 256;

struct Cut {
    Media::ResourceBufferPtr tile;
    int64_t x, y;
    int32_t part;
};

} // namespace

ObjectDivide::ObjectDivide()
    : BuiltinFilter(kName, kFilter, kVideo, 1, u"配置", itemTable())
{
}

Media::ResourceBufferPtr ObjectDivide::process(Media::ResourceBufferPtr input, Render::RenderSection& section)
{
    const int32_t n = std::max(roundedNumber(kAcross, section), 1), m = std::max(roundedNumber(kDown, section), 1);
    const int64_t w = input->getWidth(), h = input->getHeight();
    // Every drawing of the object becomes n x m drawings.
    section.partCount *= n * m;
    section.part *= n * m;
    TileSpares spares;
    std::vector<Cut> batch;
    batch.reserve(kBatch);
    // Each tile runs the later filters on its own and is drawn with its middle where it was
    // in the whole picture.
    auto drawBatch = [&] {
        for (Cut& cut : batch) {
            const int64_t tw = cut.tile->getWidth(), th = cut.tile->getHeight();
            Render::RenderSection drawing(section);
            drawing.part = cut.part;
            drawing.state.x += float(tw - w) * 0.5f + float(cut.x);
            drawing.state.y += float(th - h) * 0.5f + float(cut.y);
            auto picture = drawing.applyFilters(std::move(cut.tile), this, &section);
            if (picture) {
                drawing.outputVideo(picture.get());
                if (picture->getWidth() == tw && picture->getHeight() == th)
                    spares.keep(std::move(picture));
            }
        }
        batch.clear();
    };
    for (int32_t r = 0; r < m; ++r) {
        const int64_t y0 = r * h / m, th = (r + 1) * h / m - y0;
        for (int32_t c = 0; c < n; ++c) {
            const int64_t x0 = c * w / n, tw = (c + 1) * w / n - x0;
            // More divisions than pixels leave tiles of nothing: they keep their drawing
            // number but draw nothing.
            if (tw > 0 && th > 0) {
                auto tile = spares.take(tw, th);
                tile->copyRegion(*input, int32_t(x0), int32_t(y0), int32_t(tw), int32_t(th));
                batch.push_back({std::move(tile), x0, y0, section.part});
                if (batch.size() == kBatch)
                    drawBatch();
            }
            ++section.part;
        }
    }
    drawBatch();
    section.split = true;
    section.anchorDraw(int32_t(w), int32_t(h));
    return nullptr;
}

const EffectKind ObjectDivide::kind{62, kName, &registerBuiltin<ObjectDivide>};

} // namespace Effect
