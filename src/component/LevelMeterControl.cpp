/*
 * Draws two level bars from eight stored dB values, four for each side. resize turns the control's
 * size and the player's thresholds into pixel heights, and draw uses those heights, so a changed
 * threshold shows after the next resize. Heights are measured upward from the bottom and are
 * subtracted from the control's height to get y.
 */
#include "component/LevelMeterControl.h"

#include <algorithm>

#include "component/PreviewEditComponent.h"
#include "component/PreviewGeometry.h"
#include "control/ControlDraw.h"
#include "edit/Scene.h"
#include "render/MoviePlayer.h"
#include "system/Text.h"
#include "window/StyleBrushTable.h"

namespace Component {

using PreviewGeometry::levelHeight;

LevelMeterControl::LevelMeterControl(Window::ControlContainer& parent, PreviewEditComponent& owner)
    : WindowControlRenderTarget(parent, 0, 0, 0, 0), owner(owner)
{
    // Both bars start at -60 dB, the lowest value the thresholds are clamped to.
    levels.fill(-60.0f);
}

void LevelMeterControl::resize()
{
    const int32_t w = fullRect.width, h = fullRect.height;
    barHeight = std::max(h, 1);
    // The 6 pixels are three gaps of 2: left, middle and right. A width of 26 gives bars of 10,
    // drawn at 2 and at 14.
    barWidth = std::max((w - 6) / 2, 1);
    // The markers are 3 pixels thick until the height reaches 800, where h / 200 becomes 4.
    marker = h / 200 >= 4 ? h / 200 : 3;
    // These thresholds, in dB, serve when there is no player.
    int32_t red = -3, yellow = -20;
    if (auto* p = owner.player()) {
        red = p->levelMeterThresholdRed;
        yellow = p->levelMeterThresholdYellow;
    }
    yellowHeight = levelHeight(barHeight, float(std::clamp(yellow, -60, 0)));
    redHeight = levelHeight(barHeight, float(std::clamp(red, -60, 0)));
}

void LevelMeterControl::drawBar(int32_t x, const float* values)
{
    const int32_t h = fullRect.height, H = barHeight, right = x + barWidth;
    const int32_t lit = levelHeight(H, values[0]);
    // Zones from the bottom, each split at the lit height.
    struct Zone {
        int32_t from, to;
        size_t on, off;
    };
    const Zone zones[] = {
        {0, yellowHeight, kGreenLit, kGreenUnlit},
        {yellowHeight, redHeight, kYellowLit, kYellowUnlit},
        {redHeight, H, kRedLit, kRedUnlit},
    };
    for (const Zone& z : zones) {
        // A zone without height is skipped, such as the yellow one when both thresholds are equal.
        if (z.to <= z.from)
            continue;
        // The clamp covers all three cases. For a zone from 60 to 90, a lit height of 70 splits it
        // at 70, 40 gives 60 and leaves it all unlit, and 95 gives 90 and lights it all.
        const int32_t split = std::clamp(lit, z.from, z.to);
        if (split > z.from)
            fillRectangle(x, h - split, right, h - z.from, brush(z.on));
        if (z.to > split)
            fillRectangle(x, h - z.to, right, h - split, brush(z.off));
    }
    // One-pixel lines in the background colour cut the bar every 5 dB, so they must follow the
    // zones.
    for (int32_t db = -5; db >= -55; db -= 5) {
        const int32_t y = h - levelHeight(H, float(db));
        fillRectangle(x, y, right, y + 1, brush(Window::StyleBrushTable::kBackground));
    }
    const int32_t held = levelHeight(H, values[2]);
    // The held marker takes the lit colour of the zone it lies in, even where the bar below it is
    // unlit.
    const size_t heldBrush = held < yellowHeight ? kGreenLit : held < redHeight ? kYellowLit : kRedLit;
    fillRectangle(x, h - held, right, h - std::max(held - marker, 0), brush(heldBrush));
    // The RMS marker is drawn last, in the background colour, so it shows as a gap in the bar and
    // covers the held marker where they meet.
    const int32_t rms = levelHeight(H, values[1]);
    fillRectangle(x, h - rms, right, h - std::max(rms - marker, 0), brush(Window::StyleBrushTable::kBackground));
}

void LevelMeterControl::draw()
{
    Control::ControlScope scope(*this);
    if (scope.empty())
        return;
    fillRectangle(0, 0, fullRect.width, fullRect.height, brush(Window::StyleBrushTable::kBackground));
    drawBar(2, &levels[0]);
    drawBar(barWidth + 4, &levels[4]);
    if (!hovered || !owner.scene().playing)
        return;
    const auto& font = Control::styleFont(Resource::ResourceService::kFontLevelMeter);
    for (int32_t db = 0; db >= -55; db -= 5) {
        const Control::MeasuredText text(font, System::Utf8ToWide(std::to_string(db)));
        const int32_t x = fullRect.width - 1 - text.width, y = fullRect.height - levelHeight(barHeight, float(db));
        const auto& shadow = brush(Window::StyleBrushTable::kBackground);
        // Four copies shifted by one pixel outline the number against the coloured bars; the text
        // itself must come last to lie on top.
        text.draw(*this, x, y - 1, shadow);
        text.draw(*this, x, y + 1, shadow);
        text.draw(*this, x - 1, y, shadow);
        text.draw(*this, x + 1, y, shadow);
        text.draw(*this, x, y, brush(Window::StyleBrushTable::kText));
    }
}

} // namespace Component
