/*
 * Hosts the log view with a title header and two scroll bars, and keeps their positions in step.
 * The scroll state lives in the view as topLine and horizontalOffset. Bar moves and right-button
 * drags change it there, then updateScrollBars limits the top line and copies the state back to
 * the bars before the redraw. Text for the clipboard is taken from the logger and passes through
 * displayText line by line.
 */
#include "component/LogComponent.h"

#include <algorithm>

#include "component/LogViewControl.h"
#include "component/PopupEntries.h"
#include "control/HeaderControls.h"
#include "control/ScrollBarControl.h"
#include "dialog/LogSettingDialog.h"
#include "system/Clipboard.h"
#include "system/Logger.h"
#include "system/Singleton.h"
#include "system/StyleMetrics.h"
#include "system/Text.h"
#include "window/Menu.h"
#include "window/WindowMouseService.h"

namespace Component {

LogComponent::LogComponent()
    : WindowClientRenderTarget(u"ログ表示", "Window.log", System::StartupTables::logPlacement,
          Window::WindowClient::kDetachable)
{
    acceptsContextMenu = true;
    acceptsRightButton = true;
    acceptsWheelEvents = true;
    // An unset bar size falls back to 20. The horizontal bar is about half as thick: 20 gives 11.
    const int32_t s = Setting::scrollBarSize > 0 ? Setting::scrollBarSize : 20, b = s / 2 + 1;
    header = std::make_unique<Control::TitleHeaderControl>(controls, 0, 0, 0, 0);
    const int32_t t = header->headerHeight;
    header->anchorH = t;
    header->title = [] { return Window::menuText(u"ログ"); };
    vbar = std::make_unique<Control::ScrollBarControl>(controls, -s, t, s, 0);
    vbar->step = 3;
    hbar = std::make_unique<Control::ScrollBarControl>(controls, 0, -b, -s, b);
    hbar->vertical = false;
    // Negative sizes and positions count from the far edge, so the view ends where the two bars
    // begin.
    viewControl = std::make_unique<LogViewControl>(controls, *this, 0, t, -s, -b);
    vbar->onPosition = [this](Control::ScrollBarControl&, int32_t first, int32_t) {
        // The bar's wish is stored first and then limited by updateScrollBars, which also sends
        // the corrected range back to the bar.
        viewControl->topLine = first;
        updateScrollBars();
        draw();
    };
    hbar->onPosition = [this](Control::ScrollBarControl&, int32_t first, int32_t) {
        viewControl->horizontalOffset = std::max(first, 0);
        updateScrollBars();
        draw();
    };
    controls.updateLayout();
}

LogComponent::~LogComponent()
{
    viewControl.reset();
    hbar.reset();
    vbar.reset();
    header.reset();
}

void LogComponent::updateScrollBars()
{
    LogViewControl& v = *viewControl;
    const int32_t n = v.totalLines;
    // The last line may not rise above the bottom of the view: 100 lines with 30 visible cap the
    // top at 70. With only 10 lines the top becomes -20, so the range runs from -20 to 9 and still
    // ends at the last line.
    v.topLine = std::min(v.topLine, n - v.visibleLines);
    // The total is the inclusive span of line numbers, 0 to 99 for 100 lines. An empty log gets -1
    // to 0, which sets it apart from a single line's 0 to 0.
    vbar->setTotal(n == 0 ? -1 : 0, n < 2 ? 0 : n - 1);
    vbar->setRange(v.topLine, v.topLine + v.visibleLines - 1);
    // The horizontal span is a fixed 4096 pixels more than the pane's width; the lines are not
    // measured for it.
    hbar->setTotal(0, clientRect.width + 4096);
    hbar->setRange(v.horizontalOffset, v.horizontalOffset + clientRect.width);
}

std::u16string LogComponent::displayText(std::string_view line)
{
    // "<lambda...>::operator ()" with the shortest run between: source names built from
    // lambdas are long and say nothing.
    static constexpr std::string_view kOpen = "<lambda", kClose = ">::operator ()";
    std::string text;
    size_t from = 0;
    while (true) {
        const size_t open = line.find(kOpen, from);
        if (open == std::string_view::npos)
            break;
        // The search starts one character past "<lambda", so something must stand between the two
        // marks. "Foo::<lambda_12>::operator () done" becomes "Foo::<lambda> done".
        const size_t close = line.find(kClose, open + kOpen.size() + 1);
        if (close == std::string_view::npos)
            break;
        text.append(line.substr(from, open - from));
        text += "<lambda>";
        from = close + kClose.size();
    }
    // Whatever follows the last full match is copied as it is, including an opening mark without
    // its closing one.
    text.append(line.substr(from));
    // Invalid bytes show as replacement characters: a line is never lost to its encoding.
    return System::Utf8ToWide(text);
}

std::u16string LogComponent::copyText()
{
    std::u16string text;
    const auto lines = System::Logger::get()->copyViewLines();
    // The lines are joined in reverse of the logger's order, each with its own line end. The loop
    // runs over a copy, so the logger's list is not held meanwhile.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        text += displayText(it->text) + u"\r\n";
    return text;
}

bool LogComponent::showLogSettings()
{
    return Dialog::showTitled<Dialog::LogSettingDialog>(u"ログの設定");
}

void LogComponent::onContextMenu(int32_t, int32_t)
{
    std::vector<Window::MenuEntry> entries;
    // The text is built when the entry is chosen, not when the menu opens, so it holds the lines
    // present at that moment.
    entries.push_back(menuItem(u"ログをコピー", [] { System::Clipboard::setText(copyText()); }));
    entries.push_back(menuItem(u"ログをクリア", [this] {
        System::Logger::get()->clearViewLines();
        draw();
    }));
    entries.push_back(Window::MenuEntry::line());
    Window::MenuEntry options;
    options.text = Window::menuText(u"オプション");
    options.submenu.push_back(menuItem(u"ログの設定", [] { showLogSettings(); }));
    entries.push_back(std::move(options));
    addWindowMenu(entries);
    showPopup(entries);
}

void LogComponent::onRButtonDown(int32_t x, int32_t y)
{
    mouseService->beginDrag(x, y, Platform::CursorShape::SizeAll);
    // The positions at the press are kept as the base for the whole drag.
    dragTopLine = vbar->first;
    dragOffset = hbar->first;
}

void LogComponent::onMouseDrag(int32_t dx, int32_t dy)
{
    LogViewControl& v = *viewControl;
    v.topLine = dragTopLine - dy / v.lineHeight;
    v.horizontalOffset = std::clamp(dragOffset - dx, 0, std::max(hbar->totalMax, 0));
    updateScrollBars();
    draw();
}

void LogComponent::onMouseWheel(int32_t x, int32_t y, int16_t delta)
{
    // The pane passes its wheel events to the vertical bar, moving the point from the pane's
    // origin to the bar's. With the pane at 100 and the bar at 300, x 10 becomes -190.
    vbar->onMouseWheel(x + clientRect.x - vbar->fullRect.x, y + clientRect.y - vbar->fullRect.y, delta);
}

void LogComponent::draw()
{
    drawPane(controls);
}

void LogComponent::resize()
{
    // The header decides how much room it takes, docked or floating, and the bar and view start
    // below it. The anchors must be set before the layout runs, and the scroll bars come last
    // because they read the view's line counts.
    vbar->anchorY = viewControl->anchorY = header->fitPane(isFloating());
    controls.updateLayout();
    viewControl->resize();
    updateScrollBars();
}

void LogComponent::setVisible(bool visible)
{
    WindowClient::setVisible(visible);
    // A hidden pane's timer stops; shown again, it starts.
    viewControl->resize();
}

void LogComponent::recreateInstance()
{
    // The new instance is shown through setVisible, which also runs the view's resize.
    System::Singleton<LogComponent>::recreateInstance("System::Singleton<class Component::LogComponent>::recreateInstance",
        [](LogComponent& pane) { pane.setVisible(true); });
}

} // namespace Component
