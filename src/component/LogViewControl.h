#pragma once
// The lines of the log window: the newest lines of the logger's view buffer, oldest at the
// top, each in its level's colour. A 200 ms timer of the main loop looks at the logger's
// change counter and scrolls to the newest line when it moved; it does nothing while a
// scene plays, so logging during playback costs the pane nothing until playback stops.
#include <cstdint>
#include <string>
#include <vector>

#include "system/Logger.h"
#include "system/SyncTimer.h"
#include "window/WindowControl.h"

namespace Component {

class LogComponent;

class LogViewControl : public Window::WindowControlRenderTarget {
public:
    LogViewControl(Window::ControlContainer& parent, LogComponent& pane, int32_t x, int32_t y, int32_t w, int32_t h);
    ~LogViewControl() override;

    void draw() override;
    void resize() override;
    // One timer period: refreshes only when the logger has news and no scene plays.
    void tick();

    bool timerArmed() const { return armed; }
    const std::vector<System::Logger::ViewLine>& shownLines() const { return fetched; }

    int32_t lineHeight = 1;
    int32_t horizontalOffset = 0;
    int32_t topLine = 0;
    int32_t visibleLines = 1;
    int32_t totalLines = 0;

private:
    void fetchLines();
    void setTimer(bool run);

    LogComponent& pane;
    uint32_t lastChange = 0;
    bool armed = false;
    std::vector<System::Logger::ViewLine> fetched;
    Sync::Timer timer;
};

} // namespace Component
