#pragma once
// Turns the mouse on the preview picture into edits of the objects' parameters: keeps the
// frame's handle list projected to control pixels, knows the hovered handle, and on a press
// or a drag hands an AnchorEvent to the owning effect. Every drag step runs in one edit
// transaction and the whole drag is one undo step. The preview control derives from it and
// supplies the host: the edit and undo services as this pane reaches them.
#include <functional>
#include <memory>
#include <string>

#include "anchor/AnchorEvent.h"
#include "anchor/AnchorList.h"

namespace Anchor {

// What the control needs of the program around it.
class AnchorHost {
public:
    virtual ~AnchorHost() = default;
    virtual bool hasSelection() const = 0;
    virtual bool isSelected(const Edit::Object& object) const = 0;
    virtual const Edit::Object* focusObject() const = 0;
    virtual void setFocusObject(const ObjectRef& object) = 0;
    virtual void selectObject(const ObjectRef& object) = 0;
    virtual bool singleClickFocus() const = 0;
    virtual void claimInputOwner() = 0;
    // Clears the pending undo items and marks the step open.
    virtual void openUndoStep() = 0;
    virtual void snapshotEffect(const EffectRef& effect) = 0;
    virtual void commitUndoStep() = 0;
    // Runs body inside an edit transaction that refreshes the setting windows and calls
    // the object-changed list at its end.
    virtual void runEditTransaction(const std::function<void()>& body) = 0;
    // The object's input effect (its first), snapshot with a resizing drag of its output.
    virtual EffectRef inputEffectOf(const Edit::Object& object) const = 0;
    virtual std::u16string layerName(const Edit::Object& object) const = 0;
    virtual void repaint() = 0;
    // A failure of a user action: the error box (which logs ERROR).
    virtual void showError(const std::string& text);
};

struct SnapRecord {
    const Edit::Object* object = nullptr;
    float x = 0;
    float y = 0;
};

class AnchorControl {
public:
    enum Button { kLeft, kRight };
    enum Modifier : uint32_t { kShift = 1, kControl = 2 };

    explicit AnchorControl(AnchorHost& host);
    virtual ~AnchorControl();

    // The picture rectangle in control pixels, and the control's width.
    float pictureLeft = 0, pictureTop = 0, pictureRight = 0, pictureBottom = 0;
    float controlWidth = 0;

    // Takes over a new frame's list (the previous one is dropped) and projects it.
    void setAnchorList(std::unique_ptr<AnchorList> list);
    AnchorList& anchorList() { return *anchors; }
    const AnchorList& anchorList() const { return *anchors; }
    void setPictureRect(float left, float top, float right, float bottom, float width);

    AnchorItem* hitTest(float x, float y);
    void pressAnchor(float x, float y, Button button, AnchorItem* item, uint32_t modifiers, bool doubleClick);
    void dragAnchors(int32_t x, int32_t y, uint32_t modifiers);
    void endDrag();
    // Asked by an effect while it takes a drag step that it may not carry out: the drag ends
    // once the step is over, and the moves after it reach no effect.
    void resetDrag() { resetPending = true; }
    // Virtual so that effects below the handle library reach it through the event's control
    // alone, without linking to it.
    virtual Vector4 moveInScreen(const AnchorEvent& event, const Vector4& position, const Matrix4& transform,
        int32_t x, int32_t y) const;
    void updateScreenPoints();

    // Mouse and key entry points.
    void onMouseMove(float x, float y);
    void onMouseLeave();
    void onLeftButtonDown(float x, float y, uint32_t modifiers, bool doubleClick);
    void onRightButtonDown(float x, float y);
    void onButtonUp(float x, float y);
    // Arrow keys nudge the drag by one pixel; whether the key was taken.
    bool onKeyDuringDrag(int key, uint32_t modifiers);
    enum Arrow { kArrowLeft = 0x25, kArrowUp = 0x26, kArrowRight = 0x27, kArrowDown = 0x28 };

    // The tooltip of the hovered handle, empty for none.
    std::u16string hoverText() const;

    AnchorItem* hovered() const { return hoveredItem; }
    int32_t dragMode() const { return mode; }
    const std::vector<AnchorItem*>& hitList() const { return hits; }
    const std::vector<SnapRecord>& snapList() const { return snaps; }
    // The points a free drag of this event's handle snaps from, in normalised picture
    // coordinates as at the press: the origin of every object dragged along when it is an
    // object's handle, else the handle's own outline.
    std::vector<Point2> snapSources(const AnchorEvent& event) const;

protected:
    AnchorHost& host;

private:
    // What finds the hovered handle again in a new list: one effect may offer several handles
    // of one section code and flags, told apart by their tag.
    struct Identity {
        std::shared_ptr<Effect::EffectBase> effect;
        int32_t sectionCode = 0;
        uint32_t flags = 0;
        uint32_t tag = 0;
    };
    void setHovered(AnchorItem* item);
    void startDragOf(AnchorItem& item, int32_t type);
    // Hands an event to its effect; a failure is kept for endOnFailure.
    bool deliver(AnchorEvent& event);
    // After a failed event: ends the drag (committing it) and shows the error once.
    bool endOnFailure();

    std::unique_ptr<AnchorList> anchors;
    AnchorItem* hoveredItem = nullptr;
    Identity hoverIdentity;
    std::vector<AnchorItem*> hits;
    std::vector<SnapRecord> snaps;
    int32_t mode = 0;
    int32_t offsetX = 0, offsetY = 0;
    std::vector<AnchorEvent> records;
    std::string failure;
    bool resetPending = false;
};

} // namespace Anchor
