#pragma once
// The curve editor of the time control window: the time-control curve of one number item as
// points joined by cubic Bezier segments, x the object's time (0 its start frame, 1 its
// end), y the progress of the movement. Points and handles are dragged, points added and
// deleted from the context menu, curves copied and pasted; a press on an empty spot scrubs
// the current frame. Every change goes into the item (and the other members of its group)
// at once inside an edit transaction; a drag is one undo step.
#include <cstdint>
#include <vector>

#include "component/ItemTarget.h"
#include "component/TimeCurveEdit.h"
#include "resource/ResourceService.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"

namespace Component {

class EffectTimeSettingComponent;

class EffectTimeSettingControl : public Window::WindowControlRenderTarget, public Resource::StrokeStyleResource {
public:
    using ControlAnchor = Component::ControlAnchor;

    EffectTimeSettingControl(Window::ControlContainer& parent, EffectTimeSettingComponent& owner);
    ~EffectTimeSettingControl() override;

    // False when the three are the target already; else the points of the item's curve.
    bool setTarget(const Edit::ObjectRef& object, const std::shared_ptr<Effect::EffectBase>& effect,
        Effect::EffectItem* item);
    // False when there was no target.
    bool releaseTarget();
    // One undo step that sets the curve to the values (a preset, a paste).
    void applyWithUndo(const std::vector<double>& values);
    void onFrameChanged(int32_t frame);
    void loadControlPoints(const std::vector<double>& values);
    std::vector<double> buildParams() const;
    // The end of an edit transaction: the points again from the item, or the target dropped
    // when its object, effect or timed movement went away. True when the target went.
    bool refreshFromItem();

    void addPoint(double x, double y);
    void deletePoint(int32_t index);
    bool hitTest(int32_t mx, int32_t my);
    void dragTo(int32_t dx, int32_t dy, bool shift);
    void setFrameFromX(int32_t mx);
    std::vector<Window::MenuEntry> contextMenu();

    void onMouseMove(int32_t x, int32_t y) override;
    void onMouseDrag(int32_t dx, int32_t dy) override;
    void onKeyHoldEnd() override { endPress(); }
    void onRelease() override { endPress(); }
    void onLButtonUp(int32_t, int32_t) override { endPress(); }
    void onLButtonDown(int32_t x, int32_t y) override;
    void onContextMenu(int32_t x, int32_t y) override;
    void draw() override;
    void resize() override;

    const ItemTarget& itemTarget() const { return held; }
    const std::vector<ControlAnchor>& controlPoints() const { return points; }
    TimeCurveEdit::Hit hover() const { return hovered; }
    TimeCurveEdit::Plot plot() const { return {xs, ys}; }
    float frameMarker() const { return marker; }

private:
    void endPress();
    // A transaction that writes the points into the item; withUndo opens and commits its own
    // step (a drag's step is opened at the press).
    void writePoints(bool withUndo);
    void snapX(ControlAnchor& p) const;
    void snapY(ControlAnchor& p) const;
    std::vector<double> sectionBoundaries() const;
    std::vector<double> sectionPositions() const;
    void drawControlPoint(size_t i, int32_t kind);

    EffectTimeSettingComponent& owner;
    std::vector<ControlAnchor> points;
    ItemTarget held;
    TimeCurveEdit::Hit hovered;
    TimeCurveEdit::Hit dragging;
    ControlAnchor pressedAnchor;
    bool scrubbing = false;
    int32_t lastX = 0, lastY = 0, pressX = 0, pressY = 0;
    int32_t xs = 0, ys = 0;
    float marker = -1;
    std::vector<double> copyValues;
};

} // namespace Component
