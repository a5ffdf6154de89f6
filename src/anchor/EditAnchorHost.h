#pragma once
// The anchor control's host in the program: selection, focus and options of the edit
// service, the undo service's steps, and edit transactions that refresh the setting
// windows. The preview control gives its own identity (for the input owner) and repaint.
#include <functional>

#include "anchor/AnchorControl.h"

namespace Edit {
class EditService;
}

namespace Anchor {

class EditAnchorHost : public AnchorHost {
public:
    EditAnchorHost(void* control, std::function<void()> repaint);
    // The control that owns the input after a release (the pane may be rebuilt).
    void setControl(void* owner) { control = owner; }

    bool hasSelection() const override;
    bool isSelected(const Edit::Object& object) const override;
    const Edit::Object* focusObject() const override;
    void setFocusObject(const ObjectRef& object) override;
    void selectObject(const ObjectRef& object) override;
    bool singleClickFocus() const override;
    void claimInputOwner() override;
    void openUndoStep() override;
    void snapshotEffect(const EffectRef& effect) override;
    void commitUndoStep() override;
    void runEditTransaction(const std::function<void()>& body) override;
    EffectRef inputEffectOf(const Edit::Object& object) const override;
    std::u16string layerName(const Edit::Object& object) const override;
    void repaint() override;

private:
    void* control;
    std::function<void()> repaintControl;
};

} // namespace Anchor
