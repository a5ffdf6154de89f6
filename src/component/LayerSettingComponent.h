#pragma once
// The layer settings pane: X, Y, volume and balance of the current layer of the current
// scene, and its lock. A slider drag or a typed value is one undo step, however many values
// it wrote; the title shows the layer's name.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "system/EventService.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"

namespace Control {
class CheckBitmapButtonControl;
class EditFocusGroup;
class RectControl;
class SliderInputControl;
class TextControl;
class WindowTitleControl;
} // namespace Control
namespace Edit {
class EditService;
struct Layer;
} // namespace Edit

namespace Component {

class LayerSettingComponent : public Window::WindowClientRenderTarget, public Event::EventInstance {
public:
    enum Row { kX, kY, kVolume, kBalance, kRowCount };

    LayerSettingComponent();
    ~LayerSettingComponent() override;

    void draw() override;
    void resize() override;
    void setVisible(bool visible) override;
    void recreateInstance() override;

    void updateFromLayer();

    Control::SliderInputControl& slider(Row row) { return *sliders[row]; }
    Control::CheckBitmapButtonControl& lockButton() { return *lock; }
    Control::WindowTitleControl& titleBar() { return *title; }
    const std::shared_ptr<Edit::Layer>& layer() const { return held; }

    Edit::EditService* edit;

private:
    void beginChange();
    void changeValue(Row row);
    void endChange();

    Window::ControlContainer controls{this, &clientRect};
    std::unique_ptr<Control::WindowTitleControl> title;
    std::unique_ptr<Control::CheckBitmapButtonControl> lock;
    std::unique_ptr<Control::RectControl> separator;
    std::array<std::unique_ptr<Control::TextControl>, kRowCount> labels;
    std::array<std::unique_ptr<Control::SliderInputControl>, kRowCount> sliders;
    std::shared_ptr<Edit::Layer> held;
};

} // namespace Component
