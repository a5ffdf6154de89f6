#pragma once
// The text window: the text of the focused text object in a large editor. It follows the
// focused object and the current scene, writes every change back as one undo step, and
// can show itself when a text object gets the focus.
#include <cstdint>
#include <memory>
#include <vector>

#include "edit/Object.h"
#include "system/Config.h"
#include "system/EventService.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"

namespace Control {
class EditScrollBarControl;
class WindowTitleControl;
} // namespace Control
namespace Effect {
class EffectBase;
class EffectItemText;
} // namespace Effect

namespace Component {

class EffectTextSettingControl;

class EffectTextSettingComponent : public Window::WindowClientRenderTarget, public Event::EventInstance {
public:
    EffectTextSettingComponent();
    ~EffectTextSettingComponent() override;

    void draw() override;
    void resize() override;
    void addWindowMenu(std::vector<Window::MenuEntry>& menu) override;
    void setVisible(bool visible) override;
    void recreateInstance() override;
    void onMouseWheel(int32_t x, int32_t y, int16_t delta) override;

    // The text item of a text object (the first text item of its first effect, when that
    // effect is the text effect); null for any other object.
    static Effect::EffectItemText* findTextItem(const Edit::Object& object, std::shared_ptr<Effect::EffectBase>* effect);

    void loadTarget(const Edit::ObjectRef& object);
    // The end of an edit transaction that asked for the text window.
    void refresh();
    // The settings window's text row asks for its item here: the pane shows itself (docked
    // or floating as it was) holding the object's text.
    void openItem(const Edit::ObjectRef& object);

    EffectTextSettingControl& editor() { return *textEditor; }
    Control::WindowTitleControl& titleBar() { return *title; }
    Control::EditScrollBarControl& scrollBar() { return *scroll; }

    int32_t showWindowFocusTextObject = 0;

private:
    void onFocusObject(const Edit::ObjectRef& object);
    void setTitleEnabled(bool enabled);

    System::Config::Section config{"Window.setting.text"};
    System::Config::Int configShow{config, "ShowWindowFocusTextObject", &showWindowFocusTextObject, 0};
    std::unique_ptr<System::Config::SectionSaver> saver;

    Window::ControlContainer controls{this, &clientRect};
    std::unique_ptr<Control::WindowTitleControl> title;
    std::unique_ptr<EffectTextSettingControl> textEditor;
    std::unique_ptr<Control::EditScrollBarControl> scroll;
};

} // namespace Component
