#pragma once
// The top row of the settings pane: a gauge of the focused object's frames with its key
// points, the shown section and the current frame, the times under it, and a button that
// adds a filter to the object. The gauge marks the key point and section under the mouse,
// shows a key point's time when the mouse rests on it and jumps there on a click; the
// header's menu adds, deletes and spaces key points or changes one section's length.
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
    void onMouseMove(int32_t x, int32_t y) override;
    void onLButtonDown(int32_t x, int32_t y) override;
    void onMouseDrag(int32_t dx, int32_t dy) override;
    void onMouseLeave() override;
    void onMouseHover() override;

    // x inside the track of a frame (-1 outside the view) and the frame at a gauge x.
    int32_t xOfFrame(int32_t frame) const;
    int32_t frameAtX(int32_t x) const;
    int32_t keyPointFrame(int32_t k) const;
    // The key point within 8 pixels of a gauge x, the nearer of the two around its frame;
    // -1 when none is.
    int32_t keyPointAt(int32_t x) const;
    // The section a gauge x falls in, 0 through the last.
    int32_t sectionAt(int32_t x) const;
    // A key point's time for the tooltip: "00:00:01.50 ( 00:01.50 )", scene time and time
    // into the object.
    std::u16string keyPointText(int32_t k, int32_t rate, int32_t scale) const;
    // Forgets the section under the mouse (a closed menu) and draws the gauge again.
    void clearHoveredSection();
    // The time line under the bar: "00:01.50 / 00:05.00".
    static std::u16string timeText(int32_t frame, int32_t start, int32_t length, int32_t rate, int32_t scale);

    const Edit::Object* object = nullptr;
    int32_t viewStart = 0, viewLength = 0, currentFrame = 0;
    int32_t trackWidth = 0, trackBottom = 0;
    int32_t bandHeight = 0, margin = 0, textOffset = 0;
    int32_t hoveredKeyPoint = -1, hoveredSection = -1;
    // Set while the header's menu is open: the mouse leaving for it keeps the section marked.
    bool menuOpen = false;

private:
    void measure();
    void moveTo(int32_t x);
    // A point of the input stream (relative to the visible part) as a gauge x.
    int32_t gaugeX(int32_t x) const { return x + visibleRect.x - fullRect.x; }

    SettingComponent& settings;
    int32_t pressX = 0;
};

class SettingHeader : public Window::WindowControlRenderTarget {
public:
    SettingHeader(Window::ControlContainer& container, SettingComponent& settings, int32_t height);
    ~SettingHeader() override;

    void draw() override;
    void onMouseWheel(int32_t x, int32_t y, int16_t delta) override;
    void onContextMenu(int32_t x, int32_t y) override;
    // The gauge menu: key-point commands for the target, then the pane's options and
    // window items.
    std::vector<Window::MenuEntry> gaugeMenu();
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
