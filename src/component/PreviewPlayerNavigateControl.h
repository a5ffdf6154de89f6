#pragma once
// The transport bar under the preview picture: the time counter, a seek bar over the whole
// scene, the eight transport buttons and the volume and zoom buttons. It drives the player
// and the current frame and mirrors the scene: cursor, visible range and range selection.
#include <array>
#include <cstdint>
#include <memory>

#include "system/EventService.h"
#include "window/WindowControl.h"

namespace Control {
class IconButtonControl;
class TrackBarControl;
} // namespace Control

namespace Component {

class PreviewEditComponent;
class TimeCounterControl;
class VolulmeButtonControl;
class ZoomButtonControl;

class PlayerNavigateControl : public Window::WindowControlRenderTarget, public Event::EventInstance {
public:
    enum Button : size_t { kPlay, kStop, kPrevFrame, kNextFrame, kPrevSection, kNextSection, kRangeStart, kRangeEnd, kButtonCount };

    PlayerNavigateControl(Window::ControlContainer& parent, PreviewEditComponent& owner);
    ~PlayerNavigateControl() override;

    void draw() override;
    void updateLayout() override;
    void onContextMenu(int32_t x, int32_t y) override;

    void update();
    void updateButtons();
    // Play when stopped, pause when playing.
    void playOrPause();
    void stop();
    void setRangeStart();
    void setRangeEnd();

    Control::IconButtonControl& button(Button b) { return *buttons[b]; }
    Control::TrackBarControl& seekBar() { return *seek; }
    TimeCounterControl& counter() { return *timeCounter; }
    ZoomButtonControl& zoomButton() { return *zoom; }
    VolulmeButtonControl& volumeButton() { return *volume; }

private:
    void setRange(int32_t start, int32_t end);
    // The play button as the pause sign while playing, the play sign otherwise.
    void showPlaying(bool playing);
    void drawParts(std::initializer_list<Window::WindowControl*> list);

    PreviewEditComponent& owner;
    int32_t height = 0;
    std::unique_ptr<TimeCounterControl> timeCounter;
    std::unique_ptr<Control::TrackBarControl> seek;
    std::array<std::unique_ptr<Control::IconButtonControl>, kButtonCount> buttons;
    std::unique_ptr<VolulmeButtonControl> volume;
    std::unique_ptr<ZoomButtonControl> zoom;
    int32_t shownFrame = -1, shownLast = -1, shownFirst = -1, shownCount = -1, shownStart = -2, shownEnd = -2;
};

} // namespace Component
