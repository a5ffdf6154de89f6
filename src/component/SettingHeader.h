#pragma once
// The top row of the settings pane: a gauge of the focused object's frames with its key
// points, the shown section and the current frame, the times under it, and a button that
// adds a filter to the object.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "control/ButtonControl.h"
#include "control/DisplayControls.h"
#include "edit/Object.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"

namespace Component {

class SettingComponent;

class SettingHeaderGaugeControl : public Window::WindowControlRenderTarget {
public:
    SettingHeaderGaugeControl(Window::WindowControl& parent, SettingComponent& settings);

    void draw() override;
    void resize() override;
    void onLButtonDown(int32_t x, int32_t y) override;
    void onMouseDrag(int32_t dx, int32_t dy) override;

    // x inside the track of a frame (-1 outside the view) and the frame at a gauge x.
    int32_t xOfFrame(int32_t frame) const;
    int32_t frameAtX(int32_t x) const;
    int32_t keyPointFrame(int32_t k) const;
    // The time line under the bar: "00:01.50 / 00:05.00".
    static std::u16string timeText(int32_t frame, int32_t start, int32_t length, int32_t rate, int32_t scale);
    static std::u16string clock(double seconds);

    const Edit::Object* object = nullptr;
    int32_t viewStart = 0, viewLength = 0, currentFrame = 0;
    int32_t trackWidth = 0, trackBottom = 0;
    int32_t bandHeight = 0, margin = 0, textOffset = 0;

private:
    void measure();
    void moveTo(int32_t x);

    SettingComponent& settings;
    int32_t pressX = 0;
};

class SettingHeader : public Window::WindowControlRenderTarget {
public:
    SettingHeader(Window::ControlContainer& container, SettingComponent& settings, int32_t height);
    ~SettingHeader() override;

    void draw() override;
    void onMouseWheel(int32_t x, int32_t y, int16_t delta) override;
    // Copies the target into the gauge and enables the add-filter button with a target.
    void update();
    // The filter menu for the target (filters of its media kind, added at the end).
    std::vector<Window::MenuEntry> filterMenu() const;
    // The media kind whose filters the object takes: its first effect's object kind, or for an
    // input of kind 3 followed by an output, the output's media.
    static uint8_t filterMedia(const Edit::Object& object);

    SettingHeaderGaugeControl& gauge() { return *gaugeControl; }
    Control::IconButtonControl& addFilterButton() { return *addButton; }

private:
    SettingComponent& settings;
    std::unique_ptr<SettingHeaderGaugeControl> gaugeControl;
    std::unique_ptr<Control::LayoutControl> buttonArea;
    std::unique_ptr<Control::IconButtonControl> addButton;
};

} // namespace Component
