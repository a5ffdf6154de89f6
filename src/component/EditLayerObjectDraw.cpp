// Painting of the object rows: per visible layer the row background, layer ranges, tempo
// lines, the scene end, the bars with names, waveforms and key-point marks, the hover and
// focus outlines and the cursor; overlays (play cursor, drop position) over a saved strip.
#include <algorithm>
#include <cmath>

#include "component/EditComponent.h"
#include "component/EditLayerHeaderControl.h"
#include "component/EditLayerObjectControl.h"
#include "control/ControlDraw.h"
#include "edit/EffectManager.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "media/WaveformBuffer.h"
#include "render/RenderSection.h"
#include "resource/StrokeStyleList.h"
#include "resource/TextLayout.h"
#include "window/StyleBrushTable.h"
#include "window/ToolTips.h"

namespace Component {

namespace {

// Brush indices of the window's style table.
enum : size_t {
    kBorder = 6, kBorderSelect = 8, kText = 14, kTextDisable = 15, kLayer = 28, kLayerHover = 30,
    kLayerDisable = 31, kLayerSelect = 32, kLayerRange = 33, kLayerRangeFrame = 34, kSoundBand = 45,
    kClipping = 46, kObjectHover = 48, kObjectSection = 49, kWaveformHidden = 50, kWaveformShown = 51,
    kFrameCursor = 54, kFrameCursorWide = 55, kPlayerCursor = 56, kGuideLine = 57,
};

// Unselected (gradient) and selected (solid) bar brushes by object type 1..7.
constexpr size_t kBarBrush[8][2] = {
    {35, 36}, {35, 36}, {39, 40}, {35, 36}, {37, 38}, {41, 42}, {37, 38}, {43, 44},
};

float f(int32_t v) { return static_cast<float>(v); }

// Painting must not stop over an object whose type cannot be determined, so an exception derived
// from std::exception yields type 3.
int32_t objectType(const Edit::Object& object)
{
    try {
        return Edit::EffectManager::getObjectType(object);
    } catch (const std::exception&) {
        return 3;
    }
}

// A filter object counts as enabled while at least one of its effects is on. For other objects the
// first effect alone decides, and an object without effects is disabled.
bool isEnabled(const Edit::Object& object)
{
    if (object.effects.empty())
        return false;
    if (object.effects.front()->type == Effect::EffectBase::kFilter)
        return std::any_of(object.effects.begin(), object.effects.end(), [](const auto& e) { return !e->disabled; });
    return !object.effects.front()->disabled;
}

// A movie whose sound can be split off: an input of both kinds with an output of both.
bool hasSeparableSound(const Edit::Object& object)
{
    if (object.effects.size() < 2)
        return false;
    const auto& input = object.effects[0];
    return input->type == Effect::EffectBase::kInput && input->media == Effect::EffectBase::kVideoAudio
        && object.effects[1]->media == Effect::EffectBase::kVideoAudio && input->getSeparateAudioInfo(0) != 0;
}

// A pure audio input qualifies at once. An input of both kinds also needs an output that carries
// sound and separate audio information from the input; the size test protects the access to
// effects[1].
bool showsWaveform(const Edit::Object& object)
{
    if (object.effects.empty() || object.effects[0]->type != Effect::EffectBase::kInput)
        return false;
    const auto media = object.effects[0]->media;
    if (media == Effect::EffectBase::kAudio)
        return true;
    if (media != Effect::EffectBase::kVideoAudio || object.effects.size() < 2)
        return false;
    const auto out = object.effects[1]->media;
    return (out == Effect::EffectBase::kAudio || out == Effect::EffectBase::kVideoAudio)
        && object.effects[0]->getSeparateAudioInfo(0) != 0;
}

} // namespace

void EditLayerObjectControl::draw()
{
    owner.ensureLayers();
    // An object removed under a resting pointer takes its hover and its tip with it: no
    // move comes to hide the tip.
    if (hover.object && hover.object->layer == -1) {
        if (objectTipShown)
            Window::ToolTips::hide();
        objectTipShown = false;
        hover = {};
    }
    Control::ControlScope scope(*this);
    if (scope.empty())
        return;
    const auto& s = scene();
    // The extra row covers a partly visible one at the bottom: a height of 100 with rows of 30
    // gives 4. drawRow rejects rows that fall outside.
    const int32_t rows = fullRect.height / layerHeight + 1;
    for (int32_t i = 0; i < rows; ++i)
        drawRow(s.displayLayer + i);
    if (bandRight > bandLeft && bandBottom > bandTop)
        drawRectangle(bandLeft, bandTop, bandRight, bandBottom, brush(kBorderSelect), 2,
            &Resource::StrokeStyleList::get(Resource::StrokeStyleList::Dash));
    // The strip saved under an overlay shows the old picture. Clearing the flag keeps
    // restoreOverlay from putting it back over the fresh rows.
    overlaySaved = false;
}

// Paints one row from back to front, so each numbered stage covers the earlier ones and their
// order must stay. Inside the scope y runs from 0 at the row's top to lh.
void EditLayerObjectControl::drawRow(int32_t layer)
{
    auto& s = scene();
    const int32_t top = rowTop(layer);
    if (layer < 0 || top < 0 || top >= fullRect.height || !Control::isDrawable(*this))
        return;
    if (!container.renderTarget())
        return;
    const int32_t width = fullRect.width, lh = layerHeight;
    Control::ControlScope outer(*this);
    if (outer.empty())
        return;
    DrawScope scope(*this, 0, top, width, top + lh, false);
    const TimelineView v = view();
    const int32_t f0 = v.firstFrame;
    // Turns the width into frames and adds one for a partly visible frame: 1000 pixels at zoom
    // 20000 are 500 frames, so f1 is f0 + 501. The sum is made in 64 bits and capped, as a low
    // zoom can exceed 32 bits.
    const int32_t f1 = int32_t(std::min<int64_t>(INT32_MAX, int64_t(f0) + 1 + int64_t(width) * 10000 / v.zoom));
    const auto& entry = s.getLayerEntry(layer);
    const bool hidden = entry.layer && entry.layer->hide;
    const bool current = layer == s.currentLayer;

    // 1. Background.
    size_t background = kLayer;
    if (owner.layerHeaders().hoveredLayer == layer)
        background = kLayerHover;
    else if (current)
        background = kLayerSelect;
    else if (hidden)
        background = kLayerDisable;
    fillRectangle(0, 0, width, lh, brush(background));

    // 2. Layer ranges of group, camera and time controls above.
    if (owner.displayLayerRange) {
        s.forEachLayerRange(layer, f0, f1, [&](int32_t a, int32_t b, bool endsHere) {
            // b is the last frame of the range, so its right edge is at b + 1, cut at the end of
            // the view.
            const int32_t xa = v.px(a), xb = v.px(std::min<int64_t>(int64_t(b) + 1, f1));
            fillRectangle(xa, 0, xb, lh, brush(kLayerRange));
            drawLine(xa + 1, 0, xa + 1, lh, brush(kLayerRangeFrame), 2);
            drawLine(xb - 1, 0, xb - 1, lh, brush(kLayerRangeFrame), 2);
            if (endsHere)
                drawLine(xa + 2, lh - 1, xb - 2, lh - 1, brush(kLayerRangeFrame), 2);
        });
    }

    // 3. Tempo lines.
    if (owner.tempoGrid) {
        const TempoLines lines = tempoLines(s, v, 6);
        if (lines.valid && lines.period > 0) {
            const auto& dash = Resource::StrokeStyleList::get(Resource::StrokeStyleList::Dash);
            // Lines are numbered from the first beat. With firstBeat 10, period 15 and a view from
            // 100 to 200 the numbers run from 6 to 12, at frames 100 to 190. Each position is
            // computed from its number, so rounding errors do not add up.
            const int64_t from = int64_t((f0 - lines.firstBeat) / lines.period);
            const int64_t to = int64_t((f1 - lines.firstBeat) / lines.period);
            for (int64_t i = from; i <= to; ++i) {
                const int32_t x = v.px(int64_t(double(i) * lines.period + lines.firstBeat));
                // Without beats all lines are strong, otherwise only those whose number is a
                // multiple of every. The test for more than 0 comes first and prevents a division
                // by zero.
                const bool strong = !lines.beats || (lines.every > 0 && i % lines.every == 0);
                drawLine(x, 1, x, lh, brush(strong ? kBorder : kGuideLine), 1, &dash);
            }
        }
    }

    // 4. After the scene's end.
    const int32_t endX = v.px(int64_t(s.lastFrame) + 1);
    // lastFrame still belongs to the scene, so the area begins one frame later. When the view is
    // scrolled beyond the end, endX is negative and the fill starts at 0.
    if (endX <= width) {
        fillRectangle(std::max(endX, 0), 0, width, lh, brush(current ? kLayerSelect : kLayerDisable));
        drawLine(endX, 0, endX, lh, brush(kGuideLine), 1);
    }

    // 5. Separator along the top.
    drawLine(-1, 0, width + 1, 0, brush(kBorder), 1);

    // 6. Objects; 7. hover; 8. focus.
    drawObjects(s, layer, f0, f1, hidden);

    // 9. Cursor.
    if (s.cursorFrame >= f0 && s.cursorFrame <= f1) {
        // A frame narrower than two pixels gets a line; from two pixels on its whole width is
        // filled.
        const int32_t x0 = v.px(s.cursorFrame), x1 = v.px(int64_t(s.cursorFrame) + 1);
        if (x1 - x0 < 2)
            drawLine(x0, 1, x0, lh, brush(kFrameCursor), 1);
        else
            fillRectangle(x0, 1, x1, lh, brush(kFrameCursorWide));
    }
    overlaySaved = false;
}

// Paints the bars of one layer that meet frames f0 to f1, then the hover and focus marks over
// them. The loop stops at the first start beyond f1, which relies on the entry's start order.
void EditLayerObjectControl::drawObjects(const Edit::Scene& s, int32_t layer, int32_t f0, int32_t f1, bool hidden)
{
    const TimelineView v = view();
    const int32_t lh = layerHeight;
    const auto& entry = const_cast<Edit::Scene&>(s).getLayerEntry(layer);
    int32_t previous = -100000;
    for (size_t i = entry.lowerBound(f0); i < entry.objects.size() && entry.objects[i]->start <= f1; ++i) {
        const Edit::Object& o = *entry.objects[i];
        int32_t x0 = v.px(o.start), x1 = v.px(int64_t(o.end) + 1);
        // previous is the right edge of the last bar painted. With 120 there, a bar from 118 to
        // 120 is skipped and one from 118 to 130 starts at 120, so crowded bars at a low zoom do
        // not paint the same pixels again.
        if (x0 < previous) {
            if (x1 <= previous)
                continue;
            x0 = previous;
        }
        // Even an object narrower than a pixel stays visible as one column.
        if (x0 == x1)
            x1 = x0 + 1;
        previous = x1;
        const int32_t type = std::clamp(objectType(o), 0, 7);
        if (!o.selected) {
            fillGradientRectangle(x0, 6, x1, lh, brush(kBarBrush[type][0]));
            auto band = [&](size_t index, int32_t bandTop) {
                // The brush is copied because its gradient points are set for this bar; the
                // table's brush must stay as it is. The points include the origin, while the
                // rectangle below is given in row coordinates.
                Platform::Brush b = brush(index);
                b.start = {f(x0 + originX), f(bandTop + originY)};
                b.end = {f(x0 + originX), f((bandTop + lh) / 2 + originY)};
                fillRectangle(x0, bandTop, x1, lh, b);
            };
            // The bands start at different heights: in a row 35 high the sound band begins at 21
            // and the clipping band at 31. Selected bars show neither.
            if (hasSeparableSound(o))
                band(kSoundBand, (lh + 5) / 2 + 1);
            if (o.clipping)
                band(kClipping, 3 * (lh + 5) / 4 + 1);
        } else {
            fillRectangle(x0, 6, x1, lh, brush(kBarBrush[type][1]));
        }
        // Bars of five pixels or less get no waveform, name or key-point marks.
        if (x1 - x0 > 5) {
            const bool enabled = isEnabled(o);
            bool nameHidden = false;
            if (owner.displayWaveform && !hidden && enabled && showsWaveform(o))
                nameHidden = drawWaveform(o, x0, x1);
            // With the option set, the text is held at pixel 1 when the bar's head is scrolled out
            // to the left, so the name stays readable; otherwise it scrolls away with the head.
            const int32_t textX = owner.displayObjectNameFromHead ? std::max(1, x0 + 4) : x0 + 4;
            if (x1 - textX > 0 && !nameHidden && !o.effects.empty())
                drawName(o.effects.front()->getDisplayName(), textX, x1, hidden || !enabled ? kTextDisable : kText);
            for (size_t k = 1; k <= o.sections.size(); ++k) {
                const int64_t b = boundaryFrame(o, int32_t(k));
                // This is the centre of the key point's frame. At zoom 40000 and 10 frames into
                // the view the frame covers pixels 40 to 44, and 21 * 40000 / 20000 gives 42.
                const float x = f(int32_t(((b - f0) * 2 + 1) * v.zoom / 20000));
                fillPath({Platform::DrawPoint{std::max(f(x0), x - 4), 2}, Platform::DrawPoint{std::min(x + 5, f(x1)), 2},
                             Platform::DrawPoint{x + 0.5f, 6}},
                    brush(kObjectSection));
            }
        }
    }

    // The hovered object.
    if (hover.object && hover.object->layer == layer && hover.object->end >= f0 && hover.object->start <= f1) {
        const Edit::Object& o = *hover.object;
        // The full extent is used here, not the one shortened against the previous bar, so the
        // outline shows where the object really begins.
        int32_t x0 = v.px(o.start), x1 = v.px(int64_t(o.end) + 1);
        if (x0 == x1)
            x1 = x0 + 1;
        if (!o.selected)
            drawRectangle(x0, 6, x1, lh, brush(kObjectHover), 2);
        else if (mode == kDragStart)
            drawLine(x0, 6, x0, lh, brush(kBorderSelect), 2);
        else if (mode == kDragEnd)
            drawLine(std::max(x0, x1 - 1), 6, std::max(x0, x1 - 1), lh, brush(kBorderSelect), 2);
        if (hover.part == kPartBoundary && hover.boundary > 0) {
            const int64_t b = boundaryFrame(o, hover.boundary);
            const int32_t x = int32_t(((b - f0) * 2 + 1) * v.zoom / 20000);
            if (x1 - x0 > 3)
                fillPath({Platform::DrawPoint{std::max(f(x0), f(x) - 4), 2},
                             Platform::DrawPoint{std::min(f(x) + 5, f(x1)), 2}, Platform::DrawPoint{f(x) + 0.5f, 6}},
                    brush(kBorderSelect));
            if (o.selected && mode == kDragBoundary)
                drawLine(x, 6, x, lh, brush(kBorderSelect), 2);
        }
    }

    // The focused object, when not selected.
    if (focus && focus->layer == layer && !focus->selected && focus->end >= f0 && focus->start <= f1) {
        const int32_t x0 = v.px(focus->start);
        int32_t x1 = v.px(int64_t(focus->end) + 1);
        if (x0 == x1)
            ++x1;
        // The stroke is drawn on the target directly, so the origin is added by hand. The half
        // pixels put the line on pixel centres.
        target()->drawRect({f(x0) + 0.5f + f(originX), 6.5f + f(originY), f(x1) - 0.5f + f(originX),
                               f(lh) - 0.5f + f(originY)},
            brush(kBorderSelect), 1.2f, &Resource::StrokeStyleList::get(Resource::StrokeStyleList::CustomDash));
    }
}

void EditLayerObjectControl::drawName(const std::u16string& name, int32_t x, int32_t right, size_t brushIndex)
{
    // Names are drawn once into a small picture and copied from then on: the rows repaint
    // often, the names rarely change.
    auto& images = nameImages[brushIndex == kText ? 0 : 1];
    // The key is the text alone, within one map for each of the two text brushes. Font and colour
    // are not part of it, so whoever changes them has to empty nameImages.
    auto found = images.find(name);
    if (found == images.end()) {
        // The whole cache is dropped once it exceeds 4096 names. This must happen before the new
        // entry is added, since clearing would invalidate its iterator.
        if (images.size() > 4096)
            images.clear();
        found = images.emplace(name, nullptr).first;
    }
    auto& image = found->second;
    if (!image) {
        const auto& font = Control::styleFont(Resource::ResourceService::kFontLayerObject);
        Resource::TextLayout layout(font, name);
        const auto metrics = layout.getMetrics();
        const int w = std::clamp(int(std::ceil(metrics.widthIncludingTrailingWhitespace)) + 2, 1, 4096);
        const int h = std::clamp(int(std::ceil(font.getHeight())) + 2, 1, 1024);
        image = std::make_unique<Platform::Canvas>(w, h, Platform::CanvasFormat::Bgra8);
        image->clear({0, 0, 0, 0});
        Platform::Painter painter(*image);
        layout.draw(painter, 0, 0, brush(brushIndex));
        painter.end();
    }
    const int32_t w = image->width(), h = image->height();
    Control::recordPaintedText(*this, x, textOffset, std::min(w, right - x), std::min(h, layerHeight - textOffset), name);
    // A picture that fits is copied as it is. Otherwise a clipping scope cuts it at the bar's
    // right edge and the row's bottom, and the picture is drawn at the scope's own origin.
    if (x + w <= right && textOffset + h <= layerHeight) {
        drawBitmap(*image, x, textOffset, x + w, textOffset + h, 1.0f);
        return;
    }
    DrawScope clip(*this, x, textOffset, right, layerHeight, false);
    drawBitmap(*image, 0, 0, w, h, 1.0f);
}

// The result tells the caller to leave out the name. It is false when no waveform can be shown, so
// that the bar still gets its name.
bool EditLayerObjectControl::drawWaveform(const Edit::Object& object, int32_t x0, int32_t x1)
{
    const int32_t width = fullRect.width;
    const int32_t from = std::max(x0, 0), to = std::min(x1, width) - 2;
    if (from > to)
        return false;
    const auto& input = object.effects.front();
    const std::shared_ptr<Media::WaveformBuffer> wave = input->getWaveform();
    if (!wave || wave->getPairs() == 0)
        return false;
    const bool nameHidden = owner.hideObjectNameWaveform || hover.object.get() == &object;
    const Platform::Brush& waveBrush = brush(nameHidden ? kWaveformHidden : kWaveformShown);
    const TimelineView v = view();
    double shift = 0;
    auto& s = scene();
    // The input is told of a new start only by notifyEdgeChange. Until then the columns are read
    // further on by the frames dragged so far: a start taken from 100 to 110 gives a shift of 10.
    if (mode == kDragStart && s.selection.objects.size() == 1 && s.selection.objects.front().get() == &object
        && !pressEdges.empty())
        shift = object.start - pressEdges.front();
    const uint8_t* data = wave->getData();
    const int64_t count = wave->getPairs();
    const double step = 10000.0 / v.zoom;
    // shared_from_this requires the object to be held by a shared pointer already.
    const Edit::ObjectRef self = std::const_pointer_cast<Edit::Object>(object.shared_from_this());
    Render::RenderSection section(&s, object.start);
    section.setObject(self);
    // Asks the input which waveform entry belongs to a fractional frame. One section serves all
    // columns, so frame, time and section time are all set anew on each call.
    auto positionAt = [&](double frame) {
        frame += shift;
        const int32_t whole = int32_t(std::floor(frame));
        section.frame = whole;
        section.time = frame;
        Render::RenderSection::setSectionFrame(section.sectionTime, object, whole, frame);
        return double(input->getWaveformPosition(section));
    };
    // Entries are (minimum, maximum) pairs of bytes, 128 being silence.
    auto low = [&](int64_t i) { return int32_t(data[2 * i]); };
    auto high = [&](int64_t i) { return int32_t(data[2 * i + 1]); };
    // Maps the 256 byte values to the bar's height, which begins 6 pixels below the row's top. In
    // a row 38 high the scale is 0.125 and silence lies 16 pixels above the bottom.
    const float scale = float(layerHeight - 6) / 256.0f;
    const float base = f(layerHeight);
    std::vector<WaveColumn> columns;
    columns.reserve(size_t(to - from + 1));
    double q = positionAt(from * step + v.firstFrame);
    for (int32_t c = from; c <= to; ++c) {
        const double p = q;
        // Each column reaches from p to q, and q becomes the next column's p, so a position is
        // computed once per column edge. It is updated before the range test, so skipped columns
        // do not break the chain.
        q = positionAt((c + 1) * step + v.firstFrame);
        const int64_t i = int64_t(p), j = int64_t(q);
        if (p < 0 || q < 0 || i >= count || j >= count)
            continue;
        int32_t maximum = 0, minimum = 0;
        // A column spanning one entry or more takes four samples, so its cost does not grow as the
        // zoom gets lower. From 100 to 108 it reads entries 100, 102, 104 and 106; the outer
        // values 0 and 255 give way to the first sample.
        if (std::abs(p - q) >= 1) {
            maximum = 0;
            minimum = 255;
            for (double share : {0.0, 0.25, 0.5, 0.75}) {
                const int64_t k = i + int64_t(nearest(double(j - i) * share));
                if (k < 0 || k >= count)
                    continue;
                maximum = std::max(maximum, high(k));
                minimum = std::min(minimum, low(k));
            }
        } else {
            // Below one entry per column the values are interpolated, with silence assumed after
            // the last entry. At position 10.25, highs of 200 and 160 give 190.
            const double t = p - double(i);
            const int32_t nextHigh = i + 1 < count ? high(i + 1) : 128, nextLow = i + 1 < count ? low(i + 1) : 128;
            maximum = int32_t(high(i) + (nextHigh - high(i)) * t);
            minimum = int32_t(low(i) + (nextLow - low(i)) * t);
        }
        float top = f(maximum), bottom = f(minimum);
        if (owner.displayAbsoluteWaveform) {
            // The larger distance from silence is doubled to fill the same 256 steps, measured
            // from the bar's bottom. A maximum of 168 and a minimum of 108 give 40 and 20, so top
            // becomes 80.
            top = 2.0f * f(std::max(std::abs(maximum - 128), std::abs(minimum - 128)));
            bottom = 0;
        }
        columns.push_back({c, base - top * scale, base - bottom * scale});
    }
    if (columns.empty())
        return nameHidden;
    // composeWaveColumns takes a single colour, so any other kind of brush is filled column by
    // column.
    if (waveBrush.kind != Platform::Brush::Kind::Solid) {
        for (const WaveColumn& k : columns)
            target()->fillRect({f(k.x) + 0.5f + f(originX), k.top + f(originY), f(k.x) + 1.5f + f(originX),
                                   k.bottom + f(originY)},
                waveBrush);
        return nameHidden;
    }
    // The last column reaches half into the next pixel, so the picture is one pixel wider than the
    // columns: from 10 to 19 makes 11.
    const int32_t span = columns.back().x - from + 2;
    Platform::Canvas picture(span, std::max(1, layerHeight), Platform::CanvasFormat::Bgra8);
    composeWaveColumns(picture, columns, from, waveBrush.color);
    drawBitmap(picture, from, 0, from + span, picture.height(), 1.0f);
    return nameHidden;
}

// Each column is a rectangle one pixel wide between pixel centres (x + 0.5 to x + 1.5), so
// half of it lies on each of two pixels, with its ends covering their rows in part. The
// coverage is worked out here and the columns composed, one over the other as fills would
// be, into a picture drawn once: with a fill per column a hundred waveforms in view made
// most of a full repaint.
void composeWaveColumns(Platform::Canvas& picture, const std::vector<WaveColumn>& columns,
    int32_t from, const Platform::DrawColor& colour)
{
    picture.clear({0, 0, 0, 0});
    const int32_t height = picture.height(), width = picture.width();
    const size_t stride = picture.bytesPerLine();
    uint8_t* bits = picture.bits();
    // Premultiplied B, G, R, A of the colour at full coverage, in 1/255 steps.
    const float premultiplied[4] = {colour.b * colour.a, colour.g * colour.a, colour.r * colour.a, colour.a};
    for (const WaveColumn& k : columns) {
        // The ends may come in either order and may lie outside the row, so they are sorted and
        // clamped before they serve as row numbers.
        const float top = std::clamp(std::min(k.top, k.bottom), 0.0f, float(height));
        const float bottom = std::clamp(std::max(k.top, k.bottom), 0.0f, float(height));
        const int32_t x = k.x - from;
        for (int32_t row = int32_t(top); row < height && float(row) < bottom; ++row) {
            // The factor 0.5 is the horizontal half on each pixel, the rest is the covered height.
            // With top 3.25 and bottom 5, row 3 gets 0.375 and row 4 gets 0.5.
            const float share = 0.5f * (std::min(bottom, float(row + 1)) - std::max(top, float(row)));
            if (share <= 0.0f)
                continue;
            uint8_t source[4];
            for (size_t i = 0; i < 4; ++i)
                source[i] = uint8_t(premultiplied[i] * share * 255.0f + 0.5f);
            const uint32_t keep = 255u - source[3];
            uint8_t* line = bits + size_t(row) * stride;
            for (int32_t px = x; px <= x + 1 && px < width; ++px) {
                uint8_t* p = line + size_t(px) * 4;
                // Composes over what earlier columns left, rounding to the nearest step. Two
                // opaque columns meeting on a pixel give an alpha of 128 and then 128 + 64 = 192,
                // not 255.
                for (size_t i = 0; i < 4; ++i)
                    p[i] = uint8_t(source[i] + (uint32_t(p[i]) * keep + 127u) / 255u);
            }
        }
    }
}

void EditLayerObjectControl::restoreOverlay()
{
    if (!overlaySaved)
        return;
    overlay.popImage();
    overlaySaved = false;
}

// Unlike drawPositionMark this does not restore an earlier strip, so the caller has to do that
// first. The parameter f hides the float helper of the same name here.
void EditLayerObjectControl::drawPlayCursor(int32_t f)
{
    const TimelineView v = view();
    const int64_t f1 = int64_t(v.firstFrame) + 1 + int64_t(fullRect.width) * 10000 / v.zoom;
    if (f < v.firstFrame || f > f1 || !container.renderTarget())
        return;
    const int32_t x0 = v.px(f), x1 = v.px(int64_t(f) + 1);
    overlay.pushImage(*this, &fullRect.x, x0, x1 - x0 + 1, fullRect.height);
    // Set as soon as the strip is saved, so that it can be restored even if the empty scope ends
    // the method early.
    overlaySaved = true;
    Control::ControlScope scope(*this);
    if (scope.empty())
        return;
    if (x1 - x0 < 2)
        drawLine(x0, 1, x0, fullRect.height, brush(kPlayerCursor), 1);
    else
        fillRectangle(x0, 0, x1, fullRect.height, brush(kPlayerCursor));
    overlaySaved = true;
}

void EditLayerObjectControl::drawPositionMark(int32_t frame)
{
    // The earlier overlay has to go before the new strip is saved, or its pixels would be saved
    // along with the rows.
    restoreOverlay();
    const TimelineView v = view();
    const int64_t f1 = int64_t(v.firstFrame) + 1 + int64_t(fullRect.width) * 10000 / v.zoom;
    if (frame < v.firstFrame || frame > f1 || !container.renderTarget())
        return;
    // The mark stands in the middle of the frame: one covering pixels 40 to 44 gets its line at
    // 42.
    const int32_t x = v.px(frame) + (v.px(int64_t(frame) + 1) - v.px(frame)) / 2;
    overlay.pushImage(*this, &fullRect.x, x, 2, fullRect.height);
    Control::ControlScope scope(*this);
    if (scope.empty())
        return;
    drawLine(x, 1, x, fullRect.height, brush(kGuideLine), 1);
    overlaySaved = true;
}

} // namespace Component
