#pragma once
// The log window: the recent lines of the program's log with scroll bars, panning with the
// right button, and a menu that copies or clears the lines and opens the log settings.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "window/WindowClient.h"
#include "window/WindowControl.h"

namespace Control {
class ScrollBarControl;
class TitleHeaderControl;
} // namespace Control

namespace Component {

class LogViewControl;

class LogComponent : public Window::WindowClientRenderTarget {
public:
    LogComponent();
    ~LogComponent() override;

    void onMouseDrag(int32_t dx, int32_t dy) override;
    void onRButtonDown(int32_t x, int32_t y) override;
    void onMouseWheel(int32_t x, int32_t y, int16_t delta) override;
    void onContextMenu(int32_t x, int32_t y) override;
    void draw() override;
    void resize() override;
    void setVisible(bool visible) override;
    void recreateInstance() override;

    void updateScrollBars();
    // Every line of the view buffer, oldest first, each ended by CR LF.
    static std::u16string copyText();
    // Long lambda names of source names shortened; bytes that are not UTF-8 become U+FFFD.
    static std::u16string displayText(std::string_view line);
    // The log settings dialog ("ログの設定"); true when its values were applied.
    static bool showLogSettings();

    LogViewControl& view() { return *viewControl; }
    Control::ScrollBarControl& verticalBar() { return *vbar; }
    Control::ScrollBarControl& horizontalBar() { return *hbar; }

private:
    Window::ControlContainer controls{this, &clientRect};
    std::unique_ptr<Control::TitleHeaderControl> header;
    std::unique_ptr<Control::ScrollBarControl> vbar, hbar;
    std::unique_ptr<LogViewControl> viewControl;
    int32_t dragTopLine = 0, dragOffset = 0;
};

} // namespace Component
