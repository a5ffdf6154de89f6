/*
 * Builds one list of figures from fixed outlines and SVG files, then renders an entry chosen by
 * its index. The canvas method does all the drawing; the mask variant calls it with settings that
 * force a fill, and the image variants upload the canvas they get. A null canvas passes through as
 * a null image.
 */
#include "resource/FigureList.h"

#include <algorithm>

#include "media/CanvasUpload.h"
#include "media/SvgDocument.h"
#include "platform/draw/Painter.h"
#include "resource/EntryFiles.h"
#include "resource/FigureOutlines.h"
#include "system/FileName.h"
#include "system/Text.h"

namespace Resource {
namespace {

struct BuiltIn {
    const char16_t* name;
    FigureOutlines::Kind outline;
    int32_t kind;
};

// The order here is the index order. Background and square share one outline, and only their kind
// tells them apart.
const BuiltIn kBuiltIns[] = {
    {u"背景", FigureOutlines::Square, FigureList::kBackground},
    {u"円", FigureOutlines::Circle, FigureList::kCircle},
    {u"四角形", FigureOutlines::Square, FigureList::kSquare},
    {u"三角形", FigureOutlines::Triangle, FigureList::kOutline},
    {u"五角形", FigureOutlines::Pentagon, FigureList::kOutline},
    {u"六角形", FigureOutlines::Hexagon, FigureList::kOutline},
    {u"星型", FigureOutlines::Star, FigureList::kOutline},
    {u"ハート", FigureOutlines::Heart, FigureList::kOutline},
};


} // namespace

FigureList::FigureList(const std::u16string& figureFolder)
{
    const FigureOutlines& outlines = FigureOutlines::get();
    // Entries keep the outline's address, not a copy, so the outlines object must outlive the
    // list.
    for (const BuiltIn& b : kBuiltIns)
        list.push_back({b.name, &outlines.outline(b.outline), {}, b.kind});
    for (auto& file : listEntryFiles(figureFolder, u"svg")) {
        // The name is taken first because the next line moves the path away.
        std::u16string name = System::FileName::getBaseName(file);
        list.push_back({std::move(name), nullptr, std::move(file), kOutline});
    }
}

std::vector<std::u16string> FigureList::names() const { return entryNames(list); }

// The first match wins, so a built-in hides an SVG file of the same name.
int FigureList::findIndex(const std::u16string& name) const { return findEntry(list, name); }

std::unique_ptr<Platform::Canvas> FigureList::createCanvas(int index, int sceneWidth, int sceneHeight, int width,
    int height, const Platform::DrawColor& color, float lineWidth, bool roundCorners,
    Platform::CanvasFormat format) const
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    const Entry& entry = list[index];
    // This comes before the size check, so a background works even when the given width or height
    // is 0.
    if (entry.kind == kBackground) {
        width = sceneWidth;
        height = sceneHeight;
    }
    if (width <= 0 || height <= 0)
        return nullptr;
    // SVG figures take only size, colour and format; line width and round corners have no effect
    // on them.
    if (!entry.outline)
        return Media::SvgDocument::createCanvas(entry.file, width, height, color, format);

    auto canvas = std::make_unique<Platform::Canvas>(width, height, format);
    float fw = static_cast<float>(width), fh = static_cast<float>(height);
    // Lines from opposite sides meet and cover everything: at 100 by 60, a width of 30 gives 60 >=
    // 60, so the whole canvas is filled.
    if ((entry.kind == kBackground || entry.kind == kSquare) && (2.0f * lineWidth >= fw || 2.0f * lineWidth >= fh)) {
        canvas->clear(color);
        return canvas;
    }
    float start = 0.0f;
    if (entry.kind == kCircle) {
        // Odd sizes keep the circle centred on the middle pixel.
        fw -= 1.0f;
        fh -= 1.0f;
        // Width 101 gives a circle from 0.5 to 100.5, whose centre 50.5 is the middle of pixel 50.
        start = 0.5f;
    }
    Platform::Painter painter(*canvas);
    Platform::Brush brush = Platform::Brush::solid(color);
    float ratio = entry.outline->strokeRatio;
    float smaller = std::min(fw, fh);
    // With ratio 0.5 and a smaller side of 100, widths from 25 up are filled instead of stroked.
    // Round corners always stroke when the ratio is positive, with the width capped at 50.
    if (ratio > 0.0f && (roundCorners || 2.0f * lineWidth < ratio * smaller)) {
        float l = std::min(lineWidth, ratio * smaller);
        // A line of no width draws nothing (a stroke of width 0 is not a hairline here).
        if (l <= 0.0f)
            return canvas;
        float d = l / ratio;
        Platform::DrawPath path = entry.outline->createPathGeometry(start + d / 2.0f, start + d / 2.0f, fw - d, fh - d);
        painter.drawPath(path, brush, l, roundCorners ? &Platform::StrokeStyle::round() : nullptr);
    } else {
        painter.fillPath(entry.outline->createPathGeometry(start, start, fw, fh), brush);
    }
    painter.end();
    return canvas;
}

std::unique_ptr<Platform::Canvas> FigureList::createMaskCanvas(int index, int sceneWidth, int sceneHeight, int width,
    int height) const
{
    // The huge line width makes the thickness tests choose the filled form, and round corners stay
    // off because they would force a stroke.
    return createCanvas(index, sceneWidth, sceneHeight, width, height, {0, 0, 0, 1}, 65536.0f, false,
        Platform::CanvasFormat::Bgra8);
}

Media::ResourceBufferPtr FigureList::createImage(int index, int sceneWidth, int sceneHeight, int width, int height,
    const Platform::DrawColor& color, float lineWidth, bool roundCorners, int format) const
{
    // Resolved first, since both the canvas format and the upload depend on it.
    if (format == 0)
        format = Media::Direct3DService::Get().PixelFormat;
    auto canvas = createCanvas(index, sceneWidth, sceneHeight, width, height, color, lineWidth, roundCorners,
        Media::CanvasUpload::canvasFormatFor(format));
    return canvas ? Media::CanvasUpload::createBuffer(*canvas, format) : nullptr;
}

Media::ResourceBufferPtr FigureList::createMaskImage(int index, int sceneWidth, int sceneHeight, int width,
    int height) const
{
    auto canvas = createMaskCanvas(index, sceneWidth, sceneHeight, width, height);
    return canvas ? Media::CanvasUpload::createBuffer(*canvas, Media::Direct3DService::Get().MaskFormat) : nullptr;
}

} // namespace Resource
