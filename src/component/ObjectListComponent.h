#pragma once
// The object list pane: for the current frame of the current scene, the object under the
// frame on each layer that holds one, filtered by kind. Entries are reused while the number
// of listed objects stays, so scrubbing creates and destroys no controls.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "component/OncePerTurn.h"
#include "system/Config.h"
#include "system/EventService.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"

namespace Control {
class ListItemControl;
class TitleHeaderControl;
} // namespace Control
namespace Edit {
class EditService;
class Object;
} // namespace Edit

namespace Component {

class ObjectButtonControl;

class ObjectListComponent : public Window::WindowClientRenderTarget, public Event::EventInstance {
public:
    ObjectListComponent();
    ~ObjectListComponent() override;

    void onContextMenu(int32_t x, int32_t y) override;
    void draw() override;
    void resize() override;
    void addWindowMenu(std::vector<Window::MenuEntry>& menu) override;
    void setVisible(bool visible) override;
    void recreateInstance() override;

    void collectObjects();
    void updateList();
    // Whether the filters list an object (by its first effect).
    bool isListed(const Edit::Object& object) const;

    Control::ListItemControl& list() { return *listControl; }
    ObjectButtonControl* entry(size_t index) const;
    size_t entryCount() const;
    // How many entries were created (a reuse creates none).
    uint64_t createdEntries() const { return created; }

    Edit::EditService* edit;
    int32_t displayVideoObject = 1;
    int32_t displayAudioObject = 1;
    int32_t displayControlObject = 1;
    int32_t displayFilterObject = 1;
    int32_t displayMediaObject = 1;

private:
    void redrawList();

    System::Config::Section config{"Window.object.list"};
    std::vector<std::unique_ptr<System::Config::Int>> parameters;
    std::unique_ptr<System::Config::SectionSaver> saver;
    std::vector<std::shared_ptr<Edit::Object>> collected;
    Window::ControlContainer controls{this, &clientRect};
    std::unique_ptr<Control::TitleHeaderControl> header;
    std::unique_ptr<Control::ListItemControl> listControl;
    int32_t listItemHeight = 24;
    uint64_t created = 0;
    OncePerTurn queuedUpdate{[this] { updateList(); }};
};

} // namespace Component
