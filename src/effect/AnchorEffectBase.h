#pragma once
// The base of the effects that show handles on the preview: the collection that every
// such effect shares (lock and focus checks, the section put back afterwards), the event
// dispatch (drag, jump to a section, select a boundary's frame), point handles, path
// markers and the motion path between the section boundaries. The concrete bases say which
// handles exist and what a drag edits.
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "anchor/AnchorEvent.h"
#include "anchor/AnchorList.h"
#include "effect/EffectBase.h"

namespace Edit {
class Object;
}

namespace Effect {

class EffectItemNumber;
class EffectItemNumberGroup;

class AnchorEffectBase : public EffectBase {
public:
    using EffectBase::EffectBase;

    // The number group whose members (X, Y and maybe Z) the handles edit; set by the
    // concrete effect's constructor.
    EffectItemNumberGroup* anchorGroup = nullptr;

    void addPreviewAnchors(Render::RenderSection& section, int32_t width, int32_t height) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;

    virtual void addAnchorItems(Render::RenderSection& section, const std::shared_ptr<EffectBase>& self,
        int32_t width, int32_t height) = 0;
    virtual void onAnchorDrag(Anchor::AnchorEvent& event) = 0;
    virtual Anchor::AnchorItem& addAnchorPoint(Anchor::AnchorList& list, const std::shared_ptr<Edit::Object>& object,
        const std::shared_ptr<EffectBase>& effect, int32_t sectionCode, const Anchor::Point3& point,
        const Anchor::Matrix4& matrix, uint32_t flags);
    virtual void setCurrentAnchor(Render::RenderSection& section, const std::shared_ptr<EffectBase>& effect,
        int32_t sectionCode, uint32_t flags) = 0;
    virtual void setSectionAnchor(Render::RenderSection& section, const std::shared_ptr<EffectBase>& effect,
        int32_t boundary, uint32_t flags) = 0;
    virtual void getAnchorPosition(Anchor::Vector4& out, Render::RenderSection& section, double frame) = 0;
    virtual void addPathPoint(Anchor::AnchorList& list, const std::shared_ptr<EffectBase>& effect,
        const Anchor::Vector4& point, const Anchor::Matrix4& matrix);

    // The style colour "Anchor" of filter markers and "CenterGroup" of a group's centre,
    // set from the style file at start-up.
    static void setStyleColours(const std::array<float, 4>& anchor, const std::array<float, 4>& centreGroup);
    static std::array<float, 4> centreGroupColour();
    // Selects the section at a frame in the settings window when it shows the object
    // (a click on a boundary handle); bound by the settings window when it exists.
    static inline std::function<void(const Edit::Object& object, int32_t frame)> sectionJump;
    // The key point the settings window shows and the object it shows it for (none: no
    // object), published by the settings window as it selects one; renders read it.
    static void setShownKeyPoint(const Edit::Object* object, int32_t keyPoint);
    static std::optional<int32_t> shownKeyPoint(const Edit::Object& object);

    // The frame of boundary i: the start for i <= 0, start + middle offset i - 1 for the
    // inner ones, the end after them.
    static int32_t boundaryFrame(const Edit::Object& object, int32_t i);

protected:
    // The coordinate items of the handle (the group's members); none without a group.
    std::vector<EffectItemNumber*> coordinates() const;
    // Whether some coordinate item keeps at least n values.
    bool someKeeps(size_t n) const;
    size_t largestValueCount() const;
    // Whether key point i gets a handle of the coordinate items: an inner one only when every
    // key point keeps its own value (or none moves), and some item's movement lets a handle
    // edit the value there.
    bool keyPointHasHandle(const Edit::Object& object, int32_t i) const;
    static bool isFocusObject(const Render::RenderSection& section);
    // Moves the section to a frame (time f, frame f truncated, media offset 0).
    static void moveSectionTo(Render::RenderSection& section, double frame);
    // The matrix from the object's space to the preview at the section's frame: world x
    // camera of the object state, its position included, so a point handle sits where the
    // object is drawn.
    static Anchor::Matrix4 handleMatrix(Render::RenderSection& section);
    // The matrix a point handle of the coordinate items is placed and dragged with, for the
    // point it shows at the section's frame: the handle matrix unless the effect's
    // coordinates live in another space.
    virtual Anchor::Matrix4 pointMatrix(Render::RenderSection& section, const Anchor::Point3& point);
    // The motion path from getAnchorPosition, with the inner boundaries added exactly.
    void addMotionPath(Render::RenderSection& section, const std::shared_ptr<EffectBase>& effect);
    // The point handles of two or three coordinate items (X, Y and maybe Z) in the
    // object's space: the current position, the section boundaries and the motion path.
    void addPointHandles(Render::RenderSection& section, const std::shared_ptr<EffectBase>& self);
    void placeCurrentPoint(Render::RenderSection& section, const std::shared_ptr<EffectBase>& effect,
        int32_t sectionCode, uint32_t flags);
    void placeBoundaryPoint(Render::RenderSection& section, const std::shared_ptr<EffectBase>& effect,
        int32_t boundary, uint32_t flags);
    void pointAt(Anchor::Vector4& out, Render::RenderSection& section, double frame);
    // Adds a point handle and stores the matrix and the point in it.
    void placePoint(Render::RenderSection& section, const std::shared_ptr<EffectBase>& effect, int32_t code,
        const Anchor::Point3& point, const Anchor::Matrix4& matrix, uint32_t flags);
    // Moves the coordinate items by a drag of the handle at its own depth (X and Y, and Z
    // when there is a third item); the handle keeps its new point in lastPosition.
    void dragCoordinates(Anchor::AnchorEvent& event);
};

} // namespace Effect
