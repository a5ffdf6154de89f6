// The transforms of an object state: its own placement, the plain perspective, and the
// matrices of the group and camera scopes around it.
#include "render/RenderSection.h"

#include "media/RenderBuffer.h"

namespace Render {

namespace {

// The eye stands this far in front of the z = 0 plane, with the same focal length, so an
// object at z = 0 is drawn at its pixel size.
constexpr float kEyeDistance = 1024.0f;
// Projected depth comes out as this value over the distance from the eye: 1 at 51.2, falling
// towards 0 far away, so nearer points have the larger depth.
constexpr float kNearDistance = 51.2f;

RowMatrix rotations(const Effect::OutputView& v)
{
    // Points are rows, so the leftmost factor acts first: the turn about Z, then Y, then X.
    // Reordering changes the pose as soon as two angles are non-zero.
    return RowMatrix::rotationZ(RowMatrix::radians(v.rotationZ)) * RowMatrix::rotationY(RowMatrix::radians(v.rotationY))
        * RowMatrix::rotationX(RowMatrix::radians(v.rotationX));
}

} // namespace

RowMatrix RenderSection::getObjectRotation(const Effect::OutputView& v)
{
    return RowMatrix::scaling(v.scaleX, v.scaleY, v.scaleZ) * rotations(v);
}

RowMatrix RenderSection::getObjectTransform(const Effect::OutputView& v)
{
    // The centre goes to the origin first, so scale and rotation act about it and it lands exactly
    // on (x, y, z).
    return RowMatrix::translation(-v.centreX, -v.centreY, -v.centreZ) * getObjectRotation(v)
        * RowMatrix::translation(v.x, v.y, v.z);
}

RowMatrix RenderSection::getScreenProjection(float originX, float originY, uint32_t width, uint32_t height)
{
    const float w = float(width);
    const float h = float(height);
    const RowMatrix toEye = RowMatrix::translation(-originX, -originY, kEyeDistance);
    const RowMatrix perspective({2.0f * kEyeDistance / w, 0, 0, 0, 0, -2.0f * kEyeDistance / h, 0, 0, 0, 0, 0, 1, 0,
        0, kNearDistance, 0});
    // Undoes the origin shift after the perspective divide. At z = 0 the divisor is 1024, so x
    // ends at 2(x - originX) / width + 2 originX / width = 2x / width: with width 1920, x = 960
    // lands on 1. The origin therefore only sets the vanishing point.
    const RowMatrix back = RowMatrix::translation(2.0f * originX / w, -2.0f * originY / h, 0);
    return toEye * perspective * back;
}

const ScopeRecord* RenderSection::findGroupScope(const Effect::OutputView& view) const
{
    if (!view.group)
        return nullptr;
    for (const ScopeRecord* scope = groupScope.get(); scope; scope = scope->parent.get())
        if (scope->object == view.group)
            return scope;
    return groupScope.get();
}

RowMatrix RenderSection::getGroupTransform(const Effect::OutputView& view) const
{
    RowMatrix world = getObjectTransform(view);
    if (const ScopeRecord* group = findGroupScope(view))
        world *= group->world;
    return world;
}

RowMatrix RenderSection::getGroupCameraTransform(const Effect::OutputView& view) const
{
    // The camera takes precedence over a group's view-projection, and the layer matrix is not
    // applied under it.
    if (view.camera && cameraScope)
        return cameraScope->viewProjection;
    RowMatrix projection;
    const ScopeRecord* group = findGroupScope(view);
    if (group && group->hasViewProjection) {
        projection = group->viewProjection;
    } else {
        uint32_t width = scene ? uint32_t(scene->width) : 0;
        uint32_t height = scene ? uint32_t(scene->height) : 0;
        // A bound target's size replaces the scene's, so pixels keep their scale when the two
        // differ.
        if (view.target) {
            width = view.target->getWidth();
            height = view.target->getHeight();
        }
        // The object's own position is the vanishing point, so an object away from the middle is
        // still seen head-on.
        projection = getScreenProjection(view.x, view.y, width, height);
    }
    if (view.layerMatrix)
        projection *= RowMatrix(view.layerMatrix->matrix);
    return projection;
}

RowMatrix RenderSection::getGroupCameraMatrix(const Effect::OutputView& view) const
{
    return getGroupTransform(view) * getGroupCameraTransform(view);
}

RowMatrix RenderSection::getCameraTransform(const Effect::OutputView& view) const
{
    const ScopeRecord* group = findGroupScope(view);
    if (view.camera && cameraScope)
        return group ? group->world * cameraScope->viewProjection : cameraScope->viewProjection;
    if (group)
        return group->world * getGroupCameraTransform(view);
    // With neither group nor camera the depth is taken out: a point at view.z reaches z = 0, the
    // plane drawn at pixel size.
    return RowMatrix::translation(0, 0, -view.z) * getGroupCameraTransform(view);
}

RowMatrix RenderSection::keepFixedSize(const Effect::OutputView& view, const RowMatrix& world) const
{
    // The negated comparison also turns away a NaN focal length, and zero, which would divide
    // below.
    if (!view.fixedSize || !view.camera || !cameraScope || !(cameraScope->focal > 0))
        return world;
    const auto p = getGroupTransform(view).transform({view.centreX, view.centreY, view.centreZ, 1});
    // The perspective's w is the depth before the eye; there it draws at focal / depth.
    const float depth = cameraScope->viewProjection.transform(p)[3];
    if (!(depth > 0))
        return world; // behind the eye nothing is drawn
    // With focal 1024 and depth 2048 the camera draws at half size, so s = 2 restores it. Scaling
    // about p leaves the position itself unmoved.
    const float s = depth / cameraScope->focal;
    return world * RowMatrix::translation(-p[0], -p[1], -p[2]) * RowMatrix::scaling(s, s, s)
        * RowMatrix::translation(p[0], p[1], p[2]);
}

RowMatrix RenderSection::getShadowViewProjection(const Effect::OutputView&, const Media::LightSource& light) const
{
    const glm::vec3 lookAt = cameraScope ? glm::vec3(cameraScope->lookAt[0], cameraScope->lookAt[1],
                                               cameraScope->lookAt[2])
                                         : glm::vec3(0.0f);
    const glm::vec3 offset(light.pos[0], light.pos[1], light.pos[2]);
    const RowMatrix view = RowMatrix::lookTo(lookAt + offset, -offset, glm::vec3(0, 1, 0));
    const float e = light.range;
    const float d = light.depth;
    // Depths from -d / 2 to d / 2 along the view map to 0 to 1.
    return view * RowMatrix({2.0f / e, 0, 0, 0, 0, -2.0f / e, 0, 0, 0, 0, 1.0f / d, 0, 0, 0, 0.5f, 1});
}

} // namespace Render
