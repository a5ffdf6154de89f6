#pragma once
// One object of the object list: its kind icon and name, a lock toggle (not for audio
// objects) and a visibility toggle. An entry is reused for another object when the list
// keeps its length; it then renews everything that depends on the object, the toggles'
// tooltip and the lock's presence included.
#include <cstdint>
#include <memory>
#include <string>

#include "control/ButtonControl.h"
#include "control/CheckButtonControl.h"
#include "control/ListItemControl.h"

namespace Edit {
class Object;
}

namespace Component {

class ObjectListComponent;

class ObjectButtonControl : public Control::ButtonControl, public Control::ListItemBase {
public:
    ObjectButtonControl(Control::ListItemControl& list, ObjectListComponent& pane, std::shared_ptr<Edit::Object> object,
        int32_t itemHeight);
    ~ObjectButtonControl() override;

    void onKeyHoldEnd() override;
    void onRelease() override;
    void onContextMenu(int32_t x, int32_t y) override;
    void onMouseHover() override;
    void draw() override;

    // Holds the object and renews the icon, the toggles and their tooltips; true when the
    // object's first effect is enabled.
    bool setObject(std::shared_ptr<Edit::Object> object);
    const std::shared_ptr<Edit::Object>& object() const { return objectRef; }
    size_t iconIndex() const { return kindIcon; }

    Control::CheckBitmapButtonControl& lockButton() { return *lock; }
    Control::CheckButtonControl& visibilityButton() { return *visibility; }

    // The icon of the table for an object's kind.
    static size_t iconFor(const Edit::Object& object);

private:
    // Ctrl adds to the selection and keeps this entry as the input owner while it is held.
    void addToSelection(const std::shared_ptr<Edit::Object>& target);
    void click();

    ObjectListComponent& pane;
    std::shared_ptr<Edit::Object> objectRef;
    int32_t itemHeight;
    size_t kindIcon = 0;
    // A hidden object (a disabled filter) shows its name greyed.
    bool effectEnabled = true;
    std::unique_ptr<Control::CheckBitmapButtonControl> lock;
    std::unique_ptr<Control::CheckButtonControl> visibility;
};

} // namespace Component
