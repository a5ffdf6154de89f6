/*
 * Shows the end of the logger's view buffer and follows it while the pane is on screen. resize
 * works out how many rows fit and starts or stops the timer. Each tick compares the logger's
 * change counter with the last one seen and, when it moved, puts topLine at the end and has the
 * pane refresh its scroll bars and draw. draw then fetches the lines afresh, so totalLines and the
 * fetched lines are as new as the last painting.
 */
#include "component/LogViewControl.h"

#include <algorithm>
#include <cmath>

#include "component/LogComponent.h"
#include "control/ControlDraw.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "system/Log.h"
#include "window/StyleBrushTable.h"
#include "window/WindowService.h"

namespace Component {

namespace {

constexpr uint32_t kTickPeriodMs = 200;

Platform::Brush levelBrush(const System::Log::Type* type)
{
    // The colour is read as 0xRRGGBB, so 0xff8000 gives 1.0, 0.502 and 0.0. A line without a type
    // is white.
    const uint32_t c = type ? type->colour : 0xffffff;
    return Platform::Brush::solid({float((c >> 16) & 0xff) / 255.0f, float((c >> 8) & 0xff) / 255.0f,
        float(c & 0xff) / 255.0f, 1.0f});
}

} // namespace

LogViewControl::LogViewControl(Window::ControlContainer& parent, LogComponent& pane, int32_t x, int32_t y, int32_t w,
    int32_t h)
    : WindowControlRenderTarget(parent, x, y, w, h), pane(pane)
{
    // Never below 1, because resize divides by it.
    lineHeight = std::max(1, int32_t(std::ceil(Control::styleFont(Resource::ResourceService::kFontLog).getHeight())));
}

LogViewControl::~LogViewControl() { setTimer(false); }

void LogViewControl::setTimer(bool run)
{
    // Without this test, repeated calls from resize would register the same wait handle again.
    if (run == armed)
        return;
    armed = run;
    auto* windows = Window::WindowService::get();
    if (!run) {
        timer.clear();
        if (windows)
            windows->removeWaitHandle(timer.handle());
        return;
    }
    timer.setInterval(kTickPeriodMs);
    if (windows)
        windows->addWaitHandle(timer.handle(), [this] { tick(); });
}

void LogViewControl::resize()
{
    // The extra row covers a partly visible line: a height of 100 with 16 per line gives 6 + 1 =
    // 7.
    visibleLines = fullRect.height / lineHeight + 1;
    setTimer(visible && fullRect.width > 0 && fullRect.height > 0 && !pane.isHidden());
}

void LogViewControl::tick()
{
    auto* edit = Edit::EditService::get();
    // Leaves before lastChange is touched, so lines logged during playback still count as news at
    // the first tick after it.
    if (edit && edit->getCurrentScene() && edit->getCurrentScene()->playing)
        return;
    auto* logger = System::Logger::get();
    if (!logger)
        return;
    const uint32_t change = logger->changeCount();
    if (change == lastChange)
        return;
    lastChange = change;
    totalLines = int32_t(logger->viewLineCount());
    topLine = totalLines;
    pane.updateScrollBars();
    pane.draw();
}

void LogViewControl::fetchLines()
{
    fetched.clear();
    auto* logger = System::Logger::get();
    if (!logger)
        return;
    // Only the lines the view shows: the buffer may hold many thousands.
    size_t total = 0;
    // Signed arithmetic, because the difference can fall below zero: with 1000 lines, 7 visible
    // and topLine at 1000 it is -7 and becomes 0, while topLine at 900 gives 93.
    auto first = [this](size_t n) { return size_t(std::max(int64_t(n) - topLine - visibleLines, int64_t(0))); };
    fetched = logger->copyViewLines(first, size_t(std::max(visibleLines, 0)), total);
    totalLines = int32_t(total);
}

void LogViewControl::draw()
{
    Control::ControlScope scope(*this);
    if (scope.empty())
        return;
    fillRectangle(0, 0, fullRect.width, fullRect.height, brush(Window::StyleBrushTable::kBackground));
    fetchLines();
    const auto& font = Control::styleFont(Resource::ResourceService::kFontLog);
    for (size_t k = 0; k < fetched.size(); ++k) {
        // Log text comes from anywhere (file names, scripts): drawn as plain text.
        Control::MeasuredText text(font, LogComponent::displayText(fetched[k].text));
        // Entry 0 sits on the bottom edge and each further one lies a lineHeight higher.
        text.draw(*this, -horizontalOffset, fullRect.height - int32_t(k) * lineHeight - text.height,
            levelBrush(fetched[k].type));
    }
}

} // namespace Component
