/*
 * Draws one object's frames as a bar and turns mouse, wheel and menu input into cursor moves and
 * key-point commands. SettingHeader::update copies the target's range and the scene's cursor into
 * the gauge, which draws and hit-tests from those copies. Clicks and drags go out through
 * EditService; the gauge shows the new frame once update has run again. measure sets trackWidth,
 * so it has to run before frames and pixels are converted. Key points are numbered 0 for the
 * object's start, 1 to n for its stored sections and n + 1 for the frame after its end.
 */
#include "component/SettingHeader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "component/PopupEntries.h"
#include "component/SettingComponent.h"
#include "control/ControlDraw.h"
#include "control/IconShapes.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "menu/PopupMenuBuilder.h"
#include "platform/draw/DrawCircle.h"
#include "effect/EffectService.h"
#include "system/StyleMetrics.h"
#include "system/Text.h"
#include "window/Menu.h"
#include "window/StyleBrushTable.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

namespace Component {

namespace {

// Style colours the gauge uses beyond the named ones of the brush table.
constexpr size_t kBorderSelect = 8;
constexpr size_t kObjectVideo = 35;
constexpr size_t kObjectVideoSelect = 36;
constexpr size_t kObjectSection = 49;
constexpr size_t kFrameCursor = 54;
// Within this many pixels of a key point the mouse is on it.
constexpr int32_t kKeyPointReach = 8;

Edit::Scene* scene()
{
    auto* edit = Edit::EditService::get();
    return edit ? edit->getCurrentScene().get() : nullptr;
}

} // namespace

SettingHeaderGaugeControl::SettingHeaderGaugeControl(Window::WindowControl& parent, SettingComponent& settings)
    : WindowControlRenderTarget(parent, 0, 0, 0, 0), settings(settings)
{
    resize();
}

void SettingHeaderGaugeControl::resize()
{
    // The parts scale with the height: at 40 pixels the marker band is 5 + 2 = 7, the side margin
    // 10 and the text offset 8.89 rounded to 9.
    const double h = fullRect.height;
    bandHeight = int32_t(std::lround(h * 0.125)) + 2;
    margin = int32_t(std::lround(h * 0.25));
    textOffset = int32_t(std::lround(h / 4.5));
}

// trackBottom counts from textOffset, not from the top of the control: draw adds the two, which
// leaves one font height free under the bar. Both sizes stop at 0 in a control too small for them.
void SettingHeaderGaugeControl::measure()
{
    const auto& font = Control::styleFont(Resource::ResourceService::kFontControl);
    trackWidth = std::max(0, fullRect.width - 2 * margin);
    trackBottom = std::max(0, fullRect.height - textOffset - int32_t(std::ceil(font.getHeight())));
}

// Sections hold offsets from the object's start. With start 100, end 199 and sections {30, 60}, k
// = 0 to 3 gives 100, 130, 160 and 200; the last is one past the final frame.
int32_t SettingHeaderGaugeControl::keyPointFrame(int32_t k) const
{
    if (!object || k <= 0)
        return object ? object->start : 0;
    const int32_t n = int32_t(object->sections.size());
    return k <= n ? object->start + object->sections[size_t(k) - 1] : object->end + 1;
}

// The first and last frame of the view land on the first and last pixel, hence the - 1 on both
// lengths: with 201 pixels and 101 frames, offset 50 gives 50 * 200 / 100 = 100. The margin is not
// included; callers add it.
int32_t SettingHeaderGaugeControl::xOfFrame(int32_t frame) const
{
    const int32_t offset = frame - viewStart;
    if (offset < 0 || offset >= viewLength)
        return -1;
    if (trackWidth < 2 || viewLength < 2)
        return 0;
    return int32_t(int64_t(offset) * (trackWidth - 1) / (viewLength - 1));
}

// Unlike xOfFrame this takes the margin off itself, and adding half the track width makes the
// division round. The result is not limited to the view: keyPointAt needs frames beyond it to
// reach the end point, and moveTo clamps for itself.
int32_t SettingHeaderGaugeControl::frameAtX(int32_t x) const
{
    if (trackWidth < 2 || viewLength < 2)
        return viewStart;
    return viewStart + int32_t((int64_t(x - margin) * (viewLength - 1) + trackWidth / 2) / (trackWidth - 1));
}

int32_t SettingHeaderGaugeControl::keyPointAt(int32_t x) const
{
    if (!object)
        return -1;
    const int32_t f = frameAtX(x);
    const int32_t s = object->getSectionIndex(f);
    // The two key points around the frame compete by distance; a tie goes to the earlier one.
    const int64_t before = int64_t(f) - keyPointFrame(s), after = int64_t(keyPointFrame(s + 1)) - f;
    const int32_t k = std::abs(after) < std::abs(before) ? s + 1 : s;
    const int32_t frame = keyPointFrame(k);
    // The reach is converted to frames on both sides of x, so it stays a pixel distance however
    // many frames a pixel covers.
    return frame >= frameAtX(x - kKeyPointReach) && frame <= frameAtX(x + kKeyPointReach) ? k : -1;
}

int32_t SettingHeaderGaugeControl::sectionAt(int32_t x) const
{
    if (!object)
        return -1;
    // The clamp keeps the index within 0 to n, also for an x in the margins, whose frame can lie
    // outside the object.
    return std::clamp(object->getSectionIndex(frameAtX(x)), 0, int32_t(object->sections.size()));
}

std::u16string SettingHeaderGaugeControl::keyPointText(int32_t k, int32_t rate, int32_t scale) const
{
    if (!object || rate <= 0)
        return {};
    const int32_t a = object->start, b = k <= 0 ? a : keyPointFrame(k);
    return System::formatFrameTimeCode(b, scale, rate) + u" ( " + System::formatFrameMinutes(int64_t(b) - a, scale, rate) +
        u" )";
}

std::u16string SettingHeaderGaugeControl::timeText(int32_t frame, int32_t start, int32_t length, int32_t rate,
    int32_t scale)
{
    if (rate <= 0)
        return u"--:--.-- / --:--.--";
    return System::formatFrameMinutes(int64_t(frame) - start, scale, rate) + u" / " +
        System::formatFrameMinutes(length, scale, rate);
}

void SettingHeaderGaugeControl::draw()
{
    Control::ControlScope scope(*this);
    if (scope.empty())
        return;
    using B = Window::StyleBrushTable;
    fillRectangle(0, 0, fullRect.width, fullRect.height, brush(B::kGrouping));
    measure();
    const int32_t w = trackWidth, t = bandHeight, b = trackBottom;
    if (w == 0)
        return;
    const int32_t ox = margin, oy = textOffset;
    fillRectangle(ox, oy, ox + w, oy + t, brush(B::kBackground));
    fillGradientRectangle(ox, oy + t, ox + w, oy + b, brush(kObjectVideo));
    const auto& font = Control::styleFont(Resource::ResourceService::kFontControl);
    auto endLines = [&] {
        fillRectangle(ox, oy, ox + 1, oy + b, brush(B::kBorder));
        fillRectangle(ox + w - 1, oy, ox + w, oy + b, brush(B::kBorder));
    };
    auto rightText = [&](const std::u16string& text, const Platform::Brush& colour) {
        Control::MeasuredText m(font, text);
        m.draw(*this, ox + w - 1 - m.width, oy + b - 1, colour);
    };
    if (!object) {
        endLines();
        rightText(u"--:--.-- / --:--.--", brush(B::kTextDisable));
        return;
    }
    const int32_t n = int32_t(object->sections.size());
    const auto& state = settings.sectionState();
    // The section under the mouse wins; without one, sectionViewMode 2 marks the shown section if
    // the object has a key point.
    int32_t highlighted = hoveredSection;
    if (highlighted < 0 && settings.sectionViewMode == 2 && n >= 1 && state.shownIndex >= 0)
        highlighted = state.shownIndex;
    if (highlighted >= 0) {
        const int32_t i = highlighted;
        const int32_t x1 = std::max(0, xOfFrame(keyPointFrame(i)));
        // The last section ends at end + 1, which is outside the view and has no x, so the right
        // edge stands in.
        const int32_t x2 = i >= n ? w - 1 : xOfFrame(keyPointFrame(i + 1));
        fillRectangle(ox + x1, oy + t, ox + std::max(x1, x2), oy + b, brush(kObjectVideoSelect));
    }
    // Drawn after the highlight, which for section 0 starts at the left edge and would cover the
    // line there.
    endLines();
    // A boundary: its line down the track and a dot in the marker band above it.
    auto boundaryMark = [&](int32_t x, const Platform::Brush& colour) {
        fillRectangle(ox + x, oy + t, ox + x + 1, oy + b, colour);
        target()->fillPath(Platform::circlePath(ox + x + originX + 0.5, oy + t / 2 - 1 + originY + 0.5, 2.0), colour);
    };
    // Key points that fall on the same pixel are drawn once; -2 is no result of xOfFrame, so the
    // first is not skipped.
    int32_t previous = -2;
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t x = xOfFrame(keyPointFrame(k));
        if (x == previous)
            continue;
        previous = x;
        boundaryMark(x, brush(B::kBorder));
    }
    if (hoveredKeyPoint == 0 || hoveredKeyPoint == n + 1) {
        const int32_t x = hoveredKeyPoint == 0 ? 0 : w - 1;
        fillRectangle(ox + x, oy, ox + x + 1, oy + b, brush(kBorderSelect));
    } else if (hoveredKeyPoint > 0 && hoveredKeyPoint <= n) {
        if (const int32_t x = xOfFrame(keyPointFrame(hoveredKeyPoint)); x >= 0)
            boundaryMark(x, brush(kBorderSelect));
    }
    // Points down at the key point: with a band of 7 the top edge runs from x - 5 to x + 6 and the
    // tip sits at x + 0.5, the middle of the one-pixel line.
    auto triangle = [&](int32_t k) {
        const int32_t x = k < n + 1 ? xOfFrame(keyPointFrame(k)) : w - 1;
        if (x < 0)
            return;
        const float fx = float(ox + x), fy = float(oy);
        fillPath({Platform::DrawPoint{fx - float(t) + 2, fy + 1}, Platform::DrawPoint{fx + float(t) - 1, fy + 1},
                     Platform::DrawPoint{fx + 0.5f, fy + float(t)}},
            brush(k == hoveredKeyPoint ? kBorderSelect : kObjectSection));
    };
    triangle(state.shownIndex);
    if (settings.sectionViewMode == 2)
        triangle(state.shownIndex + 1);
    auto* s = scene();
    const int32_t rate = s ? s->videoRate : 0, scale = s ? s->videoScale : 1;
    const std::u16string length = u" " + System::formatFrameMinutes(viewLength, scale, rate);
    Control::MeasuredText lengthText(font, length);
    lengthText.draw(*this, ox + w - 1 - lengthText.width, oy + b - 1, brush(B::kText));
    // With the cursor outside the object, the time counted from viewStart is negative or exceeds
    // the length; the disabled text colour marks that.
    const bool inside = currentFrame >= object->start && currentFrame <= object->end;
    Control::MeasuredText now(font, System::formatFrameMinutes(int64_t(currentFrame) - viewStart, scale, rate) + u" /");
    now.draw(*this, ox + w - 1 - lengthText.width - now.width, oy + b - 1,
        brush(inside ? B::kText : B::kTextDisable));
    // Drawn last so that the cursor line stays on top; a frame outside the view gives -1 and no
    // line.
    if (const int32_t x = xOfFrame(currentFrame); x >= 0)
        fillRectangle(ox + x, oy, ox + x + 1, oy + b, brush(kFrameCursor));
}

void SettingHeaderGaugeControl::moveTo(int32_t x)
{
    if (!object)
        return;
    measure();
    if (trackWidth < 2 || viewLength < 2)
        return;
    const int32_t frame = std::clamp(frameAtX(x), object->start, object->end);
    Edit::EditService::get()->setCurrentFrame(frame);
}

void SettingHeaderGaugeControl::onMouseMove(int32_t x, int32_t)
{
    if (!object)
        return;
    measure();
    const int32_t gx = gaugeX(x);
    bool redraw = false;
    if (const int32_t k = keyPointAt(gx); k != hoveredKeyPoint) {
        hoveredKeyPoint = k;
        redraw = true;
        // The mouse resting on the new key point shows its time.
        if (k >= 0)
            trackMouseLeave();
    }
    // In mode 2 no section follows the mouse, which leaves the highlight to the shown one.
    if (const int32_t section = settings.sectionViewMode == 2 ? -1 : sectionAt(gx); section != hoveredSection) {
        hoveredSection = section;
        redraw = true;
    }
    if (redraw)
        draw();
    if (hoveredKeyPoint >= 0)
        mouseService->currentCursor = Platform::CursorShape::Hand;
}

void SettingHeaderGaugeControl::onMouseLeave()
{
    // Nothing to clear, or just a section that has to stay marked while the menu is open.
    if (hoveredKeyPoint < 0 && (hoveredSection < 0 || menuOpen))
        return;
    hoveredKeyPoint = -1;
    if (!menuOpen)
        hoveredSection = -1;
    draw();
}

void SettingHeaderGaugeControl::clearHoveredSection()
{
    hoveredSection = -1;
    draw();
}

void SettingHeaderGaugeControl::onMouseHover()
{
    auto* s = scene();
    if (!object || object->layer < 0 || hoveredKeyPoint < 0 || !s)
        return;
    const std::u16string text = keyPointText(hoveredKeyPoint, s->videoRate, s->videoScale);
    if (!text.empty())
        Window::ToolTips::showAtCursor(text, -1);
}

void SettingHeaderGaugeControl::onLButtonDown(int32_t x, int32_t y)
{
    // onMouseDrag gets the distance from the press, so the press position is kept to turn it back
    // into an x.
    pressX = x;
    if (object && hoveredKeyPoint >= 0) {
        // A key point: its frame, the object's end one past the last frame brought back inside.
        mouseService->beginDrag(x, y, Platform::CursorShape::Hand);
        // The key point's own frame is used, not the one under the mouse, which can be up to 8
        // pixels away.
        const int32_t frame = std::clamp(keyPointFrame(hoveredKeyPoint), object->start, object->end);
        Edit::EditService::get()->setCurrentFrame(frame);
        return;
    }
    mouseService->beginDrag(x, y, Platform::CursorShape::Arrow);
    moveTo(gaugeX(x));
}

void SettingHeaderGaugeControl::onMouseDrag(int32_t dx, int32_t)
{
    mouseService->currentCursor = Platform::CursorShape::Arrow;
    moveTo(gaugeX(pressX + dx));
}

SettingHeader::SettingHeader(Window::ControlContainer& container, SettingComponent& settings, int32_t height)
    : WindowControlRenderTarget(container, 0, 0, -(Setting::scrollBarSize > 0 ? Setting::scrollBarSize : 20), height),
      settings(settings)
{
    acceptsWheelEvents = true;
    // The gauge takes no menu of its own: a right click on it opens this one.
    acceptsContextMenu = true;
    // For a height of 40, d is 10 and the button is 20 wide. The gauge and the button area share
    // the offset 3 * 10 / 2 - 40 = -25, so the two have to change together.
    const int32_t h = height, d = h / 4;
    gaugeControl = std::make_unique<SettingHeaderGaugeControl>(*this, settings);
    gaugeControl->setAnchors(0, 0, 3 * d / 2 - h, 0);
    buttonArea = std::make_unique<Control::LayoutControl>(*this, 3 * d / 2 - h, d, 0, -d);
    addButton = std::make_unique<Control::IconButtonControl>(*buttonArea, 0, 0, h - 2 * d, 0);
    addButton->glyph = &Control::IconShapes::kPlus;
    addButton->toolTip = u"フィルタ効果を追加";
    addButton->enabled = false;
    addButton->action = [this](Control::ButtonControl&) { showPopup(filterMenu()); };
}

SettingHeader::~SettingHeader()
{
    // The button goes before the layout it was built in.
    addButton.reset();
    buttonArea.reset();
    gaugeControl.reset();
}

uint8_t SettingHeader::filterMedia(const Edit::Object& object)
{
    if (object.effects.empty())
        return 0;
    const auto& first = *object.effects.front();
    if (first.type == Effect::EffectBase::kInput && first.objectKind == 3 && object.effects.size() >= 2)
        return object.effects[1]->media;
    return first.objectKind;
}

std::vector<Window::MenuEntry> SettingHeader::filterMenu() const
{
    const Edit::ObjectRef object = settings.target();
    if (!object || object->effects.empty())
        return {};
    return builtEntries([&](Edit::MenuTarget& popup) {
        Menu::buildEffectMenu(popup, object, Effect::EffectService::kFilterMenu, filterMedia(*object), nullptr);
    });
}

std::vector<Window::MenuEntry> SettingHeader::gaugeMenu()
{
    std::vector<Window::MenuEntry> entries;
    const Edit::ObjectRef object = settings.target();
    if (object) {
        auto& g = *gaugeControl;
        const int32_t n = int32_t(object->sections.size());
        const int32_t shown = settings.sectionState().shownIndex;
        const int32_t selected = settings.sectionViewMode == 2 ? shown : g.hoveredSection;
        const int32_t frame = g.currentFrame;
        // The commands capture the object and the numbers by value, so they act on what was
        // current when the menu was built, even if the hover changes meanwhile.
        entries.push_back(menuItem(u"カーソル位置に中間点を追加",
            [object, frame] { Edit::EditCommand::createSection(object, frame); }, object->canAddSectionAt(frame)));
        // Key point 0 is the object's start and is not stored, so it cannot be deleted; with two
        // stored points, 1 and 2 are accepted.
        entries.push_back(menuItem(u"中間点を削除", [object, shown] { Edit::EditCommand::deleteSection(object, shown); },
            shown >= 1 && shown <= n));
        entries.push_back(Window::MenuEntry::line());
        entries.push_back(menuItem(u"中間点を均等配置", [object] { Edit::EditCommand::changeSectionSpaceEvenly(object); },
            n + 1 >= 2));
        entries.push_back(menuItem(u"選択区間の長さを変更",
            [object, selected] { Edit::EditCommand::changeSectionLength(object, selected); }, selected != -1));
        entries.push_back(Window::MenuEntry::line());
    }
    settings.addWindowMenu(entries);
    return entries;
}

void SettingHeader::onContextMenu(int32_t, int32_t)
{
    auto& g = *gaugeControl;
    // Set before the menu appears, as the mouse leaving for it would otherwise drop the marked
    // section, and lowered before the mark is cleared.
    g.menuOpen = true;
    showPopup(gaugeMenu());
    g.menuOpen = false;
    g.clearHoveredSection();
}

void SettingHeader::update()
{
    const Edit::ObjectRef& target = settings.target();
    auto& g = *gaugeControl;
    // A plain pointer that does not keep the object alive: update has to run again when the target
    // changes or goes away, before the gauge next uses it.
    g.object = target.get();
    g.viewStart = target ? target->start : 0;
    g.viewLength = target ? target->end - target->start + 1 : 0;
    if (auto* s = scene())
        g.currentFrame = s->cursorFrame;
    g.draw();
    if (addButton->enabled != bool(target)) {
        addButton->enabled = bool(target);
        addButton->draw();
    }
}

void SettingHeader::draw()
{
    {
        // The inner block ends this scope before the gauge opens its own.
        Control::ControlScope scope(*this);
        if (scope.empty())
            return;
        fillRectangle(0, 0, fullRect.width, fullRect.height, brush(Window::StyleBrushTable::kGrouping));
    }
    gaugeControl->draw();
    addButton->draw();
}

void SettingHeader::onMouseWheel(int32_t, int32_t, int16_t delta)
{
    const Edit::ObjectRef& target = settings.target();
    auto* s = scene();
    if (!target || !s)
        return;
    // One frame per event, whatever the size of delta. The clamp also brings an outside cursor in:
    // at 50 with a target of 100 to 199, either direction gives 100.
    const int32_t next = std::clamp(s->cursorFrame + (delta <= 0 ? 1 : -1), target->start, target->end);
    if (next != s->cursorFrame)
        Edit::EditService::get()->setCurrentFrame(next);
}

} // namespace Component
