#pragma once
// One scene of the scene list: its film-strip icon and name on the button body, the current
// scene marked. A press arms a drag that exchanges the entry with its neighbour once the
// pointer passes 4 pixels beyond its edge; a press without movement makes the scene current.
#include <cstdint>
#include <memory>
#include <string>

#include "control/ButtonControl.h"
#include "control/ListItemControl.h"

namespace Edit {
class Scene;
}

namespace Component {

class SceneListComponent;

// The look both project lists share: the body, the icon at the left, the name trimmed with
// the ellipsis sign, and the two-pixel "Grouping" strip under the body.
void drawListEntry(Window::WindowControlRenderTarget& entry, const Platform::Brush& body, const Platform::Canvas* icon,
    const std::u16string& name, int32_t nameWidth, bool enabled);

class SceneButtonControl : public Control::ButtonControl, public Control::ListItemBase {
public:
    SceneButtonControl(Control::ListItemControl& list, SceneListComponent& pane, std::shared_ptr<Edit::Scene> scene,
        int32_t itemHeight);

    void onMouseDrag(int32_t dx, int32_t dy) override;
    void onLButtonDown(int32_t x, int32_t y) override;
    void onLButtonUp(int32_t x, int32_t y) override;
    void onRelease() override;
    void onContextMenu(int32_t x, int32_t y) override;
    void onMouseHover() override;
    void draw() override;

    int32_t getOrder() const override;
    void setOrder(int32_t order) override;
    bool canSwap() const override;

    const std::shared_ptr<Edit::Scene>& scene() const { return sceneRef; }
    bool dragArmed = false;
    bool menuOpen = false;

private:
    SceneListComponent& pane;
    std::shared_ptr<Edit::Scene> sceneRef;
    int32_t itemHeight;
};

} // namespace Component
