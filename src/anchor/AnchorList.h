#pragma once
// The handles of one preview frame. A preview render clears it, every effect of every
// drawn object adds its handles while it draws, and the finished list goes whole to the
// preview control. Items are kept by value and only ever moved.
#include <optional>
#include <span>

#include "anchor/AnchorItem.h"

namespace Edit {
class Scene;
}

namespace Anchor {

// Whether the scene's settings of the layer hide every handle on it (a locked layer). A
// layer outside the scene's list counts as one with default settings.
bool isLayerLocked(const Edit::Scene* scene, int32_t layer);

using ObjectRef = std::shared_ptr<Edit::Object>;
using EffectRef = std::shared_ptr<Effect::EffectBase>;
using Point3 = std::array<float, 3>;

class AnchorList {
public:
    AnchorList() = default;
    ~AnchorList();
    AnchorList(const AnchorList&) = delete;
    AnchorList& operator=(const AnchorList&) = delete;

    std::vector<AnchorItem> items;

    // A clip point is shown when w / z - 1 > 0.
    static bool isVisible(const Vector4& clip);

    // The add operations return the new item, or a scratch item that belongs to no list
    // when nothing was added, so callers may fill its fields unconditionally.
    template <uint32_t Kind>
    AnchorItem& addPoint(const ObjectRef& object, const EffectRef& effect, int32_t sectionCode, const Point3& position,
        const Matrix4& transform, uint32_t flags)
    {
        static_assert(Kind == kPoint20 || Kind == kPoint10 || Kind == kPoint36);
        return addPointOf(Kind, object, effect, sectionCode, position, transform, flags);
    }
    AnchorItem& addRectangle(const ObjectRef& object, const EffectRef& effect, int32_t sectionCode, int32_t width,
        int32_t height, const Matrix4& transform, uint32_t flags);
    void addLine(const Vector4& start, const Vector4& end, const ObjectRef& object, const EffectRef& effect,
        int32_t sectionCode, const Point3& position, const Matrix4& transform, uint32_t flags);
    void addBox(const ObjectRef& object, const EffectRef& effect, int32_t sectionCode, int32_t width, int32_t height,
        const Point3& cornerValue, const Vector4& extra, const Matrix4& reference, const Matrix4& screen,
        const Matrix4& stored, uint32_t flags);
    void addPolyline(const void* owner, std::span<const Vector4> points, const std::optional<Vector4>& colour);
    void addMarker(const void* owner, const Vector4& point, const std::optional<Vector4>& colour);
    void addLabel(const void* owner, const Vector4& point);
    AnchorItem& addButton(const ObjectRef& object, const EffectRef& effect, int32_t sectionCode, int32_t image);

    void clear();

private:
    AnchorItem& addPointOf(uint32_t kind, const ObjectRef& object, const EffectRef& effect, int32_t sectionCode,
        const Point3& position, const Matrix4& transform, uint32_t flags);
    static AnchorItem& scratch();
};

} // namespace Anchor
