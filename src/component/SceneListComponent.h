#pragma once
// The scene list pane: every scene of the project in display order. A click makes a scene
// current, a drag exchanges neighbours (never the root scene), the menus create, delete,
// duplicate, rename and configure scenes, and a dropped object or media file becomes a new
// scene. It is rebuilt whenever the scenes change; its scroll position stays.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "system/EventService.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"

namespace Control {
class ListItemControl;
class TitleHeaderControl;
} // namespace Control
namespace Edit {
class EditService;
}

namespace Component {

class SceneButtonControl;

class SceneListComponent : public Window::WindowClientRenderTarget, public Event::EventInstance {
public:
    SceneListComponent();
    ~SceneListComponent() override;

    void onContextMenu(int32_t x, int32_t y) override;
    bool onFileDragOver(int32_t x, int32_t y, Window::FileDropRecord& record) override;
    bool onFileDrop(int32_t x, int32_t y, Window::FileDropRecord& record) override;
    void draw() override;
    void resize() override;
    void setVisible(bool visible) override;
    void recreateInstance() override;

    void updateList();
    // Exchanges two entries' places as one edit that marks the project modified (no undo
    // step), so that closing asks before the new order is lost.
    void swapEntries(SceneButtonControl& entry, SceneButtonControl& other);

    Control::ListItemControl& list() { return *listControl; }
    SceneButtonControl* entry(size_t index) const;
    size_t entryCount() const;
    int32_t itemHeight() const { return listItemHeight; }

    Edit::EditService* edit;

private:
    Window::ControlContainer controls{this, &clientRect};
    std::unique_ptr<Control::TitleHeaderControl> header;
    std::unique_ptr<Control::ListItemControl> listControl;
    int32_t listItemHeight = 24;
};

} // namespace Component
