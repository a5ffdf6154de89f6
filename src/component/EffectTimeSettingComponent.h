#pragma once
// The time control window: it edits the time-control curve of one number item whose movement
// has one (the timed straight and interpolated movements). It follows the focused object and
// the number rows, names its target in the title, and offers the targets of the focused
// object, the easing presets and the editor's options from its title bar.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "component/ItemTarget.h"
#include "system/Config.h"
#include "system/EventService.h"
#include "window/WindowClient.h"

namespace Control {
class WindowTitleControl;
}
namespace Effect {
class EffectItemNumber;
}

namespace Component {

class EffectTimeSettingControl;

class EffectTimeSettingComponent : public Window::WindowClientRenderTarget, public Event::EventInstance {
public:
    EffectTimeSettingComponent();
    ~EffectTimeSettingComponent() override;

    // The effect of the object that holds the item becomes the target, and the window shows.
    void setTarget(const Edit::ObjectRef& object, Effect::EffectItemNumber* item);
    void updateTitle();
    void onFocusObject(const Edit::ObjectRef& object);
    // The end of an edit transaction about the object (empty: about anything).
    void refreshTimeSetting(const Edit::ObjectRef& changed);
    // A number row gave the item a movement: a timed one becomes the target when the window
    // is asked to follow such changes.
    static void followMovement(const Edit::ObjectRef& object, Effect::EffectItemNumber* item);

    // The curve items of an object, an active group once (its first member).
    static std::vector<ItemTarget> collectCurveItems(const Edit::ObjectRef& object);
    std::vector<Window::MenuEntry> targetMenu();
    std::vector<Window::MenuEntry> presetMenu();
    void createPreset();

    void addWindowMenu(std::vector<Window::MenuEntry>& menu) override;
    void draw() override;
    void resize() override;
    void recreateInstance() override;

    EffectTimeSettingControl& editor() { return *curve; }
    Control::WindowTitleControl& titleBar() { return *title; }

    int32_t displaySectionPosition = 0;
    int32_t displaySectionTime = 0;
    int32_t showWindowTargetMovement = 1;

private:
    // The editor takes the item; the title names it.
    void follow(const ItemTarget& target);
    void showTargetMenu();
    void showPresetMenu();

    Window::ControlContainer controls{this, &clientRect};
    System::Config::Section config{"Window.setting.time"};
    std::vector<std::unique_ptr<System::Config::Int>> parameters;
    std::unique_ptr<System::Config::SectionSaver> saver;
    std::unique_ptr<Control::WindowTitleControl> title;
    std::unique_ptr<EffectTimeSettingControl> curve;
};

} // namespace Component
