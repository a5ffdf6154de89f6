/*
 * Draws either a built-in figure or an SVG file, and one combo item holds the choice: a selected
 * value below 0 means its path is the source, any other value names a built-in figure. Drawing
 * turns size and aspect into whole pixels first, then takes one of the two routes; line width and
 * rounded corners reach only the built-in one. Requests edit that same item, so the next draw and
 * the display name follow the change.
 */
#include "effect/object/FigureLoad.h"

#include <cmath>

#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemComboFile.h"
#include "media/SvgDocument.h"
#include "render/RenderSection.h"
#include "resource/ResourceService.h"
#include "system/EventPost.h"
#include "system/FileName.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"図形";

// Indexes into the rows of itemTable(), so both must keep the same order.
enum Item : size_t { kFigure, kSize, kAspect, kLineWidth, kColor, kRoundCorners };

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::notifying(Items::figure(u"図形の種類")),
        Items::number(u"サイズ", 100, 0, 4000, 1),
        Items::number(u"縦横比", 0, -100, 100, 0.01),
        Items::number(u"ライン幅", 4000, 0, 4000, 1),
        Items::color(u"色", 0xffffff),
        Items::check(u"角を丸くする", false),
    };
    return table;
}

} // namespace

FigureLoad::FigureLoad()
    : BuiltinEffect(kName, kInput, kVideo, 1, u"", itemTable())
{
}

// Gives a mutable reference even from a const method: onRequest edits through it what inputVideo
// and getDisplayName read.
EffectItemComboFile& FigureLoad::figure() const { return table.get<EffectItemComboFile>(kFigure); }

void FigureLoad::figureSize(float size, float aspect, int32_t& width, int32_t& height)
{
    float w = size;
    float h = size;
    if (aspect > 0)
        w = size * (100.0f - aspect) * 0.01f;
    else if (aspect < 0)
        h = size * (aspect + 100.0f) * 0.01f;
    // Written as negated comparisons so that a NaN side also ends as 0 x 0. Size 100 with aspect
    // 100 gives w = 0 and stops here; size 101 with aspect 50 gives w = 50.5, h = 101 and so 51 x
    // 101.
    if (!(w >= 1.0f) || !(h >= 1.0f)) {
        width = height = 0;
        return;
    }
    width = int32_t(std::ceil(w));
    height = int32_t(std::ceil(h));
}

void FigureLoad::inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section)
{
    out.reset();
    int32_t width = 0;
    int32_t height = 0;
    figureSize(float(table.number(kSize).getCurrentValue(section)), float(table.number(kAspect).getCurrentValue(section)),
        width, height);
    // Testing the width is enough, as figureSize zeroes both sides together.
    if (width == 0)
        return;
    const auto rgba = table.color(kColor).toColorF(section);
    const Platform::DrawColor colour{rgba[0], rgba[1], rgba[2], rgba[3]};
    const EffectItemComboFile& item = figure();
    if (item.selected < 0) {
        // An SVG file that no longer reads gives no picture; the frame goes on.
        if (!item.path.empty())
            out = Media::SvgDocument::createImage(item.path, width, height, colour);
        return;
    }
    const int32_t sceneWidth = section.scene ? section.scene->width : 0;
    const int32_t sceneHeight = section.scene ? section.scene->height : 0;
    out = Resource::ResourceService::Get().figureList().createImage(item.selected, sceneWidth, sceneHeight, width,
        height, colour, float(table.number(kLineWidth).getCurrentValue(section)), table.check(kRoundCorners).value);
}

std::u16string FigureLoad::getDisplayName() const
{
    const EffectItemComboFile& item = figure();
    if (item.selected < 0)
        return System::FileName::getFileName(item.path);
    // A value the list does not hold falls through to the base class's name.
    if (item.list && item.list->containsValue(item.selected))
        return item.list->nameOf(item.selected);
    return EffectBase::getDisplayName();
}

bool FigureLoad::onRequest(const EffectRequest& request)
{
    EffectItemComboFile& item = figure();
    switch (request.code) {
    case EffectRequest::kSetFile: {
        // The argument must point to a u16string for this code; nothing here checks it.
        const auto& path = *reinterpret_cast<const std::u16string*>(request.argument);
        if (path.empty())
            return false;
        item.setFilePath(path);
        return true;
    }
    case EffectRequest::kItemChanged:
        if (item.selected < 0 && !Media::SvgDocument::canLoadFile(item.path)) {
            // Copied before the clear, because the event still has to name the refused file.
            const std::u16string refused = item.path;
            item.path.clear();
            // Leaves file mode: figure 1, or the list's first value when a list exists without a
            // 1.
            item.selected = item.list && !item.list->containsValue(1) ? item.list->firstValue() : 1;
            Event::postUnsupportedFile(refused);
            return false;
        }
        return true;
    default:
        return false;
    }
}

bool FigureLoad::acceptsFile(const std::u16string& path) const
{
    return System::FileName::getExtension(path) == u"svg";
}

const EffectKind FigureLoad::kind{6, kName, &registerBuiltin<FigureLoad>};

} // namespace Effect
