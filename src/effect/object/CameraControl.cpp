/*
 * Turns the camera object's parameters into the view-projection matrix of a camera scope, draws
 * guide lines over the result and lets the mouse move the camera. controlVideo runs begin when the
 * scope opens and end when it closes, and the two share a FrameState held in the scope's data.
 * Begin reads the parameters into a Record, lets the camera scripts change it, then picks either
 * that record or the scene's free-view camera. End applies the lights, draws the guides and closes
 * the scope. The preview handles carry the camera as a target point plus an orbit (polar angle,
 * azimuth, distance), which dragCamera updates at each step and writes back to the parameters or
 * to the free-view camera.
 */
#include "effect/object/CameraControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "anchor/AnchorControl.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Layer.h"
#include "effect/BuiltinEffect.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemLayerObject.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/MovementBase.h"
#include "media/Direct3DService.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/RenderSection.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "resource/ResourceService.h"
#include "shader/BlendStateList.h"
#include "shader/RasterizerStateList.h"
#include "system/Config.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"カメラ制御";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    // The table is static because the returned span only points at it. Its order has to match enum
    // Row, which indexes it.
    static const ItemDecl table[] = {
        Items::number(u"X", 0, -100000, 100000, 0.01),
        Items::number(u"Y", 0, -100000, 100000, 0.01),
        Items::number(u"Z", -1024, -100000, 100000, 0.01),
        Items::group(0, 3),
        Items::number(u"目標X", 0, -100000, 100000, 0.01),
        Items::number(u"目標Y", 0, -100000, 100000, 0.01),
        Items::number(u"目標Z", 0, -100000, 100000, 0.01),
        Items::group(4, 3),
        Items::layerObject(u"目標レイヤー", 0, 0, 1000, 1, u"---"),
        Items::number(u"傾き", 0, -3600, 3600, 0.01),
        Items::number(u"視野角", 0, 0, 120, 0.01, u"既定値"),
        Items::layerRange(u"対象レイヤー数"),
    };
    return table;
}

// The first arguments of the two group rows above, 0 and 4, are kX and kTargetX here, so a row
// inserted before them shifts both this enum and those arguments.
enum Row : size_t {
    kX, kY, kZ, kGroup, kTargetX, kTargetY, kTargetZ, kGroup2, kTargetLayer, kRoll, kFieldOfView, kRange
};

// Equal to the distance between the default eye at Z -1024 and the default target at 0, so an
// untouched camera shows the plane Z = 0 at one unit per pixel.
constexpr float kDefaultFocal = 1024.0f;
// Together with kMaxPolar, which is pi minus the same 0.001, this keeps the sine of the polar
// angle above zero. On the vertical line through the target the azimuth would no longer move the
// eye.
constexpr float kMinPolar = 0.001f;
constexpr float kMaxPolar = 3.1405928f;
constexpr float kMinDistance = 4.0f;
// Radians per pixel of drag: 2000 pixels make one full turn.
constexpr float kTurnPerPixel = 2.0f * 3.14159265f * 0.0005f;
// Units of distance per pixel of drag.
constexpr float kZoomPerPixel = 8.0f;
constexpr float kAxisReach = 1000000.0f;
// A free-view camera never looks at a point nearer than this.
constexpr float kFreeViewReach = 256.0f;

// The guide lines' colours and half widths in pixels.
constexpr std::array<float, 4> kGridColour{0.4f, 0.4f, 0.4f, 0.8f};
constexpr std::array<float, 4> kAxisX{0.4f, 0.15f, 0.15f, 0.4f};
constexpr std::array<float, 4> kAxisY{0.1f, 0.2f, 0.1f, 0.4f};
constexpr std::array<float, 4> kAxisZ{0.15f, 0.15f, 0.4f, 0.4f};
constexpr std::array<float, 4> kFrameColour{1, 1, 1, 0.8f};
constexpr std::array<float, 4> kShadeDark{0, 0, 0, 0.3f};
constexpr std::array<float, 4> kShadeLight{1, 1, 1, 0.3f};

using Vec3 = std::array<float, 3>;

Vec3 xyz(const std::array<float, 4>& v) { return {v[0], v[1], v[2]}; }

glm::vec3 toGlm(const std::array<float, 4>& v) { return {v[0], v[1], v[2]}; }

// A zero vector comes back as zero instead of being divided by its length. The negated test
// catches NaN as well.
Vec3 normalised(Vec3 v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0.0f))
        return {0, 0, 0};
    return {v[0] / length, v[1] / length, v[2] / length};
}

// The scene stores the free-view camera as flat floats: eye at 0 to 3, target at 4 to 7, up at 8
// to 11, then roll and focal distance. dragCamera writes the eye and target through the same
// indices.
CameraControl::Record fromSceneCamera(const Edit::Scene::Camera& c)
{
    CameraControl::Record r;
    r.eye = {c[0], c[1], c[2], c[3]};
    r.target = {c[4], c[5], c[6], c[7]};
    r.up = {c[8], c[9], c[10], c[11]};
    r.roll = c[12];
    r.focal = c[13];
    return r;
}

// The frame's size: the target's once it has one, else the scene's.
std::array<float, 2> frameSize(const Render::RenderSection& section)
{
    if (const Media::RenderBuffer* target = section.state.target; target && target->getWidth() > 0)
        return {float(target->getWidth()), float(target->getHeight())};
    if (section.scene)
        return {float(std::max(section.scene->width, 0)), float(std::max(section.scene->height, 0))};
    return {0, 0};
}

// The depth, translucent and normal buffers as a new scope expects them, the lights gone.
void openScopeBuffers(Media::RenderBuffer& target)
{
    target.lights.clear();
    target.shadowBuffers.clear();
    target.litExtents.clear();
    target.shadowExtents.clear();
    // The light and shadow lists are emptied even without a texture, since end tests the lights.
    // The clears below need the texture's work buffers.
    if (!target.getTexture())
        return;
    static constexpr float zero[4] = {0, 0, 0, 0};
    static constexpr float noNormal[4] = {0, 0, 0, -1};
    target.getWorkBufferR32A().clear(zero);
    target.getWorkBuffer().clear(zero);
    target.getWorkBufferR32B().clear(zero);
    target.getWorkBufferFloatA().clear(noNormal);
    target.getWorkBufferFloatB().clear(noNormal);
    target.getTranslucentTiles().clear(zero);
}

} // namespace

// Only registers how the shaders are made; drawStrip asks for them through createResource.
CameraControlResource::CameraControlResource()
{
    shaders.setGenerator([] { return std::make_shared<Shaders>(); });
}

CameraControlResource::Shaders::Shaders()
{
    vertex.loadEmbedded("camera_guide.vert");
    pixel.loadEmbedded("camera_guide.frag");
}

CameraControl::CameraControl()
    : SharedResourceEffect(kName, kControl, kVideo, 4, u"オブジェクト制御"), table(items, itemTable())
{
    // The target's group keeps its own key.
    table[kGroup2].name = u"Group2";
    // The eye's group is the anchor group, not the target's. The pointer refers to an item held by
    // this effect's own table.
    anchorGroup = &table.get<EffectItemNumberGroup>(kGroup);
}

// Distance at which the frame's height fills the angle, given in degrees: half the height over the
// tangent of half the angle. A height of 1080 with 90 degrees gives 540 / tan 45 = 540. Zero,
// negative or NaN angles give the default of 1024.
float CameraControl::focalLength(float fieldOfView, float height)
{
    if (!(fieldOfView > 0.0f))
        return kDefaultFocal;
    return height * 0.5f / std::tan(fieldOfView * 0.5f * 0.017453292f);
}

// World to view space, for row vectors. The roll is multiplied in after the look transform, so it
// turns the picture about the line of sight and leaves the eye where it is.
Render::RowMatrix CameraControl::viewMatrix(const Record& record)
{
    glm::vec3 eye = toGlm(record.eye);
    glm::vec3 target = toGlm(record.target);
    // A view direction needs a length. Callers may pass an own record that has not been through
    // recordInUse, so the case is handled here too.
    if (eye == target)
        target.z += 1.0f;
    return Render::RowMatrix::lookTo(eye, target - eye, toGlm(record.up))
        * Render::RowMatrix::rotationZ(Render::RowMatrix::radians(record.roll));
}

// Picks the camera that is looked through. The target is moved off a coinciding eye here as well
// as in viewMatrix, so that the look-at point published in the scope agrees with the matrix.
CameraControl::Record CameraControl::recordInUse(const Record& own, const Edit::Scene::Camera* freeView)
{
    Record used = freeView ? fromSceneCamera(*freeView) : own;
    if (used.eye[0] == used.target[0] && used.eye[1] == used.target[1] && used.eye[2] == used.target[2])
        used.target[2] += 1.0f;
    return used;
}

// Clip w is the view depth z, and clip z is the constant f / 20, so depth is f / (20 z): 1 at the
// near distance and falling towards 0 far away. With f = 1024 the near distance is 51.2, and a
// point at z = 1024 has depth 0.05. At z = f one unit covers one pixel. Y is negated because view
// Y grows downwards in the picture.
Render::RowMatrix CameraControl::projection(float f, float width, float height)
{
    return Render::RowMatrix({2.0f * f / width, 0, 0, 0, 0, -2.0f * f / height, 0, 0, 0, 0, 0, 1, 0, 0, f / 20.0f, 0});
}

Render::RowMatrix CameraControl::cameraMatrix(const Record& record, float width, float height)
{
    return viewMatrix(record) * projection(record.focal, width, height);
}

// The image corners are placed at the focal distance in view space and carried back to the world.
// The unit rays point from each corner towards the eye, in the order top left, top right, bottom
// right, bottom left.
std::array<std::array<float, 3>, 4> CameraControl::cornerRays(const Record& record, float width, float height)
{
    const Render::RowMatrix inverse = viewMatrix(record).inverse();
    // For row vectors the translation row of the inverse view matrix is the eye in world space.
    const Vec3 eye{inverse.at(3, 0), inverse.at(3, 1), inverse.at(3, 2)};
    const float w = width * 0.5f, h = height * 0.5f, f = record.focal;
    const float corners[4][2] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
    std::array<std::array<float, 3>, 4> rays{};
    for (size_t i = 0; i < 4; ++i) {
        const auto p = inverse.transform({corners[i][0], corners[i][1], f, 1});
        rays[i] = normalised({eye[0] - p[0], eye[1] - p[1], eye[2] - p[2]});
    }
    return rays;
}

// Zooming uses dy alone: from a distance of 1024, a dy of 10 gives 1104, and the result never
// falls below 4. Turning leaves the distance alone; 500 pixels are a quarter turn. The azimuth may
// run past a full turn, while the polar angle is clamped.
CameraControl::Orbit CameraControl::orbitDrag(Orbit orbit, float dx, float dy, bool zoom)
{
    if (zoom) {
        orbit.distance = std::max(kMinDistance, orbit.distance + dy * kZoomPerPixel);
        return orbit;
    }
    orbit.azimuth += dx * kTurnPerPixel;
    orbit.polar = std::clamp(orbit.polar + dy * kTurnPerPixel, kMinPolar, kMaxPolar);
    return orbit;
}

// Polar is measured from +Y and azimuth from +Z towards +X, the inverse of the angles taken in
// addCameraHandles. Polar pi/2, azimuth pi and distance 1024 about the origin give (0, 0, -1024),
// the default eye.
std::array<float, 3> CameraControl::orbitEye(const std::array<float, 3>& target, const Orbit& o)
{
    return {target[0] + o.distance * std::sin(o.polar) * std::sin(o.azimuth),
        target[1] + o.distance * std::cos(o.polar), target[2] + o.distance * std::sin(o.polar) * std::cos(o.azimuth)};
}

// Lines in both directions together: step 100 and range 1000 give floor(20) + 1 = 21 each way, 42
// in all. Zero means that no grid is drawn, which covers a step that is not positive, a negative
// range, NaN and a count above kMaxGridLines.
int64_t CameraControl::gridLineCount(float step, float range)
{
    if (!(step > 0.0f) || !(range >= 0.0f))
        return 0;
    const double perAxis = std::floor(2.0 * double(range) / double(step)) + 1.0;
    // Tested as a double before the cast, since a tiny step can give a quotient too large for
    // int64_t.
    if (!(perAxis * 2.0 <= double(kMaxGridLines)))
        return 0;
    return int64_t(perAxis) * 2;
}

// Refreshes the position of the object named by each stored layer value, then lets the item work
// out the target for the section's frame. Layer values count from 1 and scene layers from 0. A
// value below 1, or a layer with no suitable object at this frame, gives the origin.
std::array<float, 3> CameraControl::getTargetPosition(Render::RenderSection& section)
{
    auto& item = table.get<EffectItemLayerObject>(kTargetLayer);
    item.prepareTargets();
    for (int32_t i = 0; i < int32_t(item.values.size()); ++i) {
        const int32_t n = item.layerOfKey(i);
        Vec3 position{0, 0, 0};
        if (n >= 1 && section.scene) {
            Edit::ObjectRef followed
                = Render::RenderSection::findActiveObject(*section.scene, n - 1, section.frame, Render::RenderSection::kVideo);
            // The position is asked of the second effect, so the object needs at least two effects
            // and the first must be an input.
            if (followed && followed->effects.size() >= 2 && followed->effects[0]->type == kInput) {
                // The followed object is evaluated in a copy, which leaves the caller's layer and
                // object untouched.
                Render::RenderSection copy = section;
                copy.layer = n - 1;
                copy.setObject(followed);
                const OutputView view = followed->effects[1]->getOutputView(copy);
                position = {view.x, view.y, view.z};
            }
        }
        item.setTargetKey(i, position[0], position[1], position[2]);
    }
    return item.targetAt(section);
}

bool CameraControl::followsEye(const Render::RenderSection& section) const
{
    // A target layer naming the camera's own layer, unmoving, keeps the target beside the eye.
    const auto& layerItem = table.get<EffectItemLayerObject>(kTargetLayer);
    return layerItem.movement && std::u16string_view(layerItem.movement->name) == u"移動無し"
        && !layerItem.values.empty() && layerItem.layerOfKey(0) - 1 == section.layer;
}

// Reads the parameters at the section's frame. Fields not set here, such as up, keep the defaults
// of Record. Roll stays in degrees, and the focal distance depends on the height of the frame
// being drawn.
CameraControl::Record CameraControl::recordAt(Render::RenderSection& section)
{
    Record r;
    const float x = float(table.number(kX).getCurrentValue(section));
    const float y = float(table.number(kY).getCurrentValue(section));
    const float z = float(table.number(kZ).getCurrentValue(section));
    const Vec3 offset{float(table.number(kTargetX).getCurrentValue(section)),
        float(table.number(kTargetY).getCurrentValue(section)), float(table.number(kTargetZ).getCurrentValue(section))};
    r.eye = {x, y, z, 1};
    // The target parameters are offsets from this base. When the target follows the eye, zero
    // offsets make the two coincide, which recordInUse resolves by looking one unit along +Z.
    const Vec3 base = followsEye(section) ? Vec3{x, y, z} : getTargetPosition(section);
    r.target = {base[0] + offset[0], base[1] + offset[1], base[2] + offset[2], 1};
    r.roll = float(table.number(kRoll).getCurrentValue(section));
    r.focal = focalLength(float(table.number(kFieldOfView).getCurrentValue(section)), frameSize(section)[1]);
    return r;
}

// Called for both ends of the scope. Begin stores the scope in the section, so finding one there
// means that this is the closing call.
void CameraControl::controlVideo(Render::RenderSection& section)
{
    // The camera object is never inside a group.
    section.groupScope.reset();
    section.state.group.reset();
    if (section.cameraScope) {
        end(section, *section.cameraScope);
        return;
    }
    // Outside a walk there is no scope to open.
    if (section.openingScope)
        begin(section, *section.openingScope);
}

// The order matters here: the scope gets the object's own camera first, the scripts change it, and
// the matrix is built from what they leave.
void CameraControl::begin(Render::RenderSection& section, Render::ScopeRecord& scope)
{
    section.cameraScope = section.openingScope;
    section.state.camera = section.object;
    auto frame = std::make_shared<FrameState>();
    auto* render = Render::RenderService::get();
    // Free view also needs an anchor list, so a render that collects no handles uses the object's
    // own camera whatever the setting says. It is tested now because the list is dropped at the
    // end of this method.
    frame->freeView = render && render->videoWorker().cameraFreeView != 0 && section.anchorList;
    frame->own = recordAt(section);
    // Camera scripts read and move the camera through the scope.
    for (int i = 0; i < 3; ++i) {
        scope.eye[size_t(i)] = frame->own.eye[size_t(i)];
        scope.lookAt[size_t(i)] = frame->own.target[size_t(i)];
    }
    if (Media::RenderBuffer* target = section.state.target) {
        auto& context = Media::Direct3DService::Get().context();
        auto lock = context.lock();
        openScopeBuffers(*target);
    }
    // Camera scripts read and write the rest of the camera (tilt, focal distance, up) in the
    // frame's record itself.
    scope.data = frame;
    // The section list exists for the length of this pass only; the same pattern is used in end
    // and addPreviewAnchors.
    section.makeSectionList(Render::RenderSection::kCamera);
    section.preInputVideoPass();
    section.sectionList.reset();
    // Eye and target travel through the scope, so the scripts' changes to them have to be copied
    // back. Roll, focal distance and up are changed in the record directly.
    for (int i = 0; i < 3; ++i) {
        frame->own.eye[size_t(i)] = scope.eye[size_t(i)];
        frame->own.target[size_t(i)] = scope.lookAt[size_t(i)];
    }

    // The own record is kept beside the used one: in free view the guides draw the real camera
    // from it while the picture comes from the other.
    frame->used = recordInUse(frame->own, frame->freeView && section.scene ? &section.scene->displayCamera : nullptr);
    const Record& used = frame->used;
    const auto size = frameSize(section);
    scope.viewProjection = cameraMatrix(used, size[0], size[1]);
    scope.hasViewProjection = true;
    // From here on the scope describes the camera that is looked through, which in free view is
    // not the one the scripts saw.
    for (int i = 0; i < 3; ++i) {
        scope.eye[size_t(i)] = used.eye[size_t(i)];
        scope.lookAt[size_t(i)] = used.target[size_t(i)];
    }
    scope.focal = used.focal;
    scope.data = std::move(frame);
    // The camera's handles are added after its end call only.
    section.anchorList = nullptr;
}

// Lights come first, then the guides, so the guides are not part of what is lit. The guides bind
// the target's depth buffers and therefore come before the scope is closed.
void CameraControl::end(Render::RenderSection& section, Render::ScopeRecord& scope)
{
    // The cast is unchecked: the scope's data must be the FrameState that begin left there.
    const auto frame = std::static_pointer_cast<FrameState>(scope.data);
    Media::RenderBuffer* target = section.state.target;
    if (!frame || !target || !target->getTexture())
        return;
    const auto size = frameSize(section);
    // The rays come from the used camera, so in free view the lights match the picture being
    // shown.
    if (!target->lights.empty())
        applyCameraLights(section, *target, cornerRays(frame->used, size[0], size[1]));
    if (section.anchorList)
        drawGuides(section, scope, *frame);
    closeCameraScope(*target);
    section.makeSectionList(Render::RenderSection::kCamera);
    section.controlVideoPass();
    section.sectionList.reset();
}

// Adds the eye's position to the section's state; rotation, zoom and the rest pass through
// unchanged.
OutputView CameraControl::getOutputView(Render::RenderSection& section)
{
    OutputView view = section.state;
    view.x += float(table.number(kX).getCurrentValue(section));
    view.y += float(table.number(kY).getCurrentValue(section));
    view.z += float(table.number(kZ).getCurrentValue(section));
    return view;
}

EffectItemLayerRange& CameraControl::getLayerRange()
{
    return table.get<EffectItemLayerRange>(kRange);
}

// Blend, rasterizer and depth state are bound once for all the guides, and the context lock is
// held throughout. drawStrip relies on both, and on the resource created here at first use.
void CameraControl::drawGuides(Render::RenderSection& section, Render::ScopeRecord& scope, const FrameState& frame)
{
    Media::RenderBuffer& target = *section.state.target;
    if (!resource)
        createCommonResource();
    const Render::RowMatrix& camera = scope.viewProjection;
    auto* render = Render::RenderService::get();
    const Edit::Scene* scene = section.scene;

    auto& d3d = Media::Direct3DService::Get();
    auto& context = d3d.context();
    auto lock = context.lock();
    auto& resources = Resource::ResourceService::Get();
    d3d.bindBlendState(resources.blendStates()[Shader::BlendStateList::kOver].createResource(), nullptr);
    d3d.bindRasterizerState(resources.rasterizerStates()[0].createResource());
    bindDepthBuffers(target);

    // Without a render service (a bare render) the display settings keep their defaults.
    const bool grid = render ? render->videoWorker().cameraGrid != 0 : true;
    // The count is checked before the loop because a step of zero, or one too small to change t,
    // would keep it from ending. The grid lies in the plane Y = 0.
    if (scene && grid && gridLineCount(scene->gridStep, scene->gridRange) > 0) {
        const float s = scene->gridStep, r = scene->gridRange;
        for (float t = -r; t <= r; t += s) {
            drawLine(target, camera, {t, 0, -r}, {t, 0, r}, kGridColour, 1.0f);
            drawLine(target, camera, {-r, 0, t}, {r, 0, t}, kGridColour, 1.0f);
        }
    }

    // The focused object of the scope left its origin here; a focused camera shows its target.
    std::array<float, 4> focus = scope.focus;
    // A focused camera replaces whatever focus the scope holds. The own target is used, so in free
    // view the axes still mark the camera object's target.
    if (scene && scene->focusObject && scene->focusObject == section.object)
        focus = {frame.own.target[0], frame.own.target[1], frame.own.target[2], 1};
    // A positive fourth component marks a focus that has been set.
    if (focus[3] > 0) {
        const float x = focus[0], y = focus[1], z = focus[2];
        drawLine(target, camera, {-kAxisReach, y, z}, {kAxisReach, y, z}, kAxisX, 1.5f);
        drawLine(target, camera, {x, y, -kAxisReach}, {x, y, kAxisReach}, kAxisZ, 1.5f);
        drawLine(target, camera, {x, -kAxisReach, z}, {x, kAxisReach, z}, kAxisY, 1.5f);
    }

    if (frame.freeView) {
        // The real camera: its line of sight, its image rectangle at the focal distance and
        // the pyramid from the eye to it.
        const Record& own = frame.own;
        const Render::RowMatrix inverse = viewMatrix(own).inverse();
        const auto size = frameSize(section);
        const float w = size[0] * 0.5f, h = size[1] * 0.5f;
        const float corners[4][2] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
        std::array<Vec3, 4> c;
        for (size_t i = 0; i < 4; ++i) {
            const auto p = inverse.transform({corners[i][0], corners[i][1], own.focal, 1});
            c[i] = {p[0], p[1], p[2]};
        }
        const Vec3 eye = xyz(own.eye);
        drawLine(target, camera, eye, xyz(own.target), kFrameColour, 1.5f);
        for (size_t i = 0; i < 4; ++i)
            drawLine(target, camera, c[i], c[(i + 1) % 4], kFrameColour, 1.0f);
        for (size_t i = 0; i < 4; ++i)
            drawLine(target, camera, eye, c[i], kFrameColour, 1.5f);
        // The face with index 0 spans the two top corners. Its lighter shade shows which way up
        // the camera is.
        for (size_t i = 0; i < 4; ++i)
            drawTriangle(target, camera, {eye, c[i], c[(i + 1) % 4]}, i == 0 ? kShadeLight : kShadeDark);
    }

    unbindScopeBuffers();
    context.setRenderTarget(nullptr);
}

// Draws a segment as a flat strip of constant pixel width, whatever its distance. The width is the
// half width: 1.5 gives a strip 3 pixels across.
void CameraControl::drawLine(Media::RenderBuffer& target, const Render::RowMatrix& camera, const Vec3& p, const Vec3& q,
    const std::array<float, 4>& colour, float width)
{
    auto a = camera.transform({p[0], p[1], p[2], 1});
    auto b = camera.transform({q[0], q[1], q[2], 1});
    // In front of the near distance w / z is above 1: a point short of it is moved along the
    // segment to where it is 1.
    const float ea = a[3] - a[2], eb = b[3] - b[2];
    // An end is visible when clip w exceeds clip z, that is, when it lies beyond the near
    // distance. A segment with both ends short of it is dropped.
    const bool aIn = a[2] > 0 && ea > 0, bIn = b[2] > 0 && eb > 0;
    if (!aIn && !bIn)
        return;
    if (!aIn || !bIn) {
        // The difference w - z changes linearly along the segment, so its zero gives the cut. With
        // ea = 30 and eb = -10, t is 30 / 40 = 0.75, and the end b moves back to three quarters of
        // the way.
        const float t = ea / (ea - eb);
        std::array<float, 4> cut;
        for (size_t i = 0; i < 4; ++i)
            cut[i] = a[i] + (b[i] - a[i]) * t;
        (aIn ? b : a) = cut;
    }
    const float w = float(target.getWidth()), h = float(target.getHeight());
    const float ax = a[0] / a[3], ay = a[1] / a[3], az = a[2] / a[3];
    const float bx = b[0] / b[3], by = b[1] / b[3], bz = b[2] / b[3];
    // The direction is measured in pixels, as clip units differ in size across and down. Y is
    // turned round because it grows upwards in clip space.
    float dx = (bx - ax) * w * 0.5f, dy = (ay - by) * h * 0.5f;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A line seen end-on has no direction on the screen and is left out.
    if (!(length > 0.0f))
        return;
    dx /= length;
    dy /= length;
    // The side offset in pixels, turned back into clip units.
    const float ox = -dy * width * 2.0f / w, oy = -dx * width * 2.0f / h;
    // The corners alternate sides so that they form a triangle strip. The last two numbers run
    // from 0 to 1 along the line and across it.
    drawStrip(target, {{{ax - ox, ay - oy, az, 0, 0}, {ax + ox, ay + oy, az, 0, 1}, {bx - ox, by - oy, bz, 1, 0},
                          {bx + ox, by + oy, bz, 1, 1}}},
        colour);
}

void CameraControl::drawTriangle(Media::RenderBuffer& target, const Render::RowMatrix& camera,
    const std::array<Vec3, 3>& corners, const std::array<float, 4>& colour)
{
    std::array<std::array<float, 5>, 4> v;
    for (size_t i = 0; i < 3; ++i) {
        const auto c = camera.transform({corners[i][0], corners[i][1], corners[i][2], 1});
        // A face reaching behind the near distance is left out.
        if (!(c[3] > c[2]) || !(c[2] > 0))
            return;
        // Both band values stay at 0.5 over the whole face, the middle of the range that a line's
        // strip runs through.
        v[i] = {c[0] / c[3], c[1] / c[3], c[2] / c[3], 0.5f, 0.5f};
    }
    // The third corner is repeated to fill the four-vertex strip; the second triangle has no area.
    v[3] = v[2];
    drawStrip(target, v, colour);
}

// Takes positions already divided by w. The one vertex buffer and colour constant are rewritten
// for each strip, so a strip has to be drawn before the next is filled in.
void CameraControl::drawStrip(Media::RenderBuffer&, const std::array<std::array<float, 5>, 4>& vertices,
    const std::array<float, 4>& colour)
{
    struct Vertex {
        float position[3];
        float normal[3];
        float band[2];
        float rest[2];
    };
    // The vertices are copied into the buffer as raw bytes, so the struct must stay ten packed
    // floats.
    static_assert(sizeof(Vertex) == 40);
    Vertex out[4]{};
    for (size_t i = 0; i < 4; ++i) {
        out[i].position[0] = vertices[i][0];
        out[i].position[1] = vertices[i][1];
        out[i].position[2] = vertices[i][2];
        out[i].band[0] = vertices[i][3];
        out[i].band[1] = vertices[i][4];
    }
    auto& d3d = Media::Direct3DService::Get();
    auto& context = d3d.context();
    CameraControlResource::Shaders& own = *resource->shaders.createResource();
    std::memcpy(own.strip.data(), out, sizeof out);
    own.colour.update(colour.data());
    context.setConstantBuffer(0, &own.colour.get());
    d3d.bindVertexShader(&own.vertex);
    d3d.bindPixelShader(&own.pixel);
    d3d.drawVertexBuffer(own.strip);
}

void CameraControl::addPreviewAnchors(Render::RenderSection& section, int32_t width, int32_t height)
{
    if (!section.anchorList || !section.object)
        return;
    // The handles take shared ownership of their effect, so the pointer is looked up in the
    // object's own list. If this effect is not in it, the camera adds no handles of its own.
    std::shared_ptr<EffectBase> self;
    for (const auto& effect : section.object->effects)
        if (effect.get() == this)
            self = effect;
    if (self && !locked && !Anchor::isLayerLocked(section.scene, section.object->layer))
        addCameraHandles(section, self);
    // The lights and camera scripts under this camera show their handles whatever locks it.
    section.makeSectionList(Render::RenderSection::kCamera);
    section.cameraLightAnchorPass(width, height);
    section.sectionList.reset();
}

void CameraControl::addCameraHandles(Render::RenderSection& section, const std::shared_ptr<EffectBase>& self)
{
    Anchor::AnchorList& list = *section.anchorList;
    // Without an open scope the camera is evaluated afresh from the parameters, and free view
    // counts as off.
    const auto frame = section.cameraScope ? std::static_pointer_cast<FrameState>(section.cameraScope->data) : nullptr;
    const Record own = frame ? frame->own : recordAt(section);
    const bool freeView = frame && frame->freeView;
    const auto size = frameSize(section);
    const Anchor::Matrix4 camera = section.cameraScope && section.cameraScope->hasViewProjection
        ? section.cameraScope->viewProjection.rows()
        : cameraMatrix(recordInUse(own, nullptr), size[0], size[1]).rows();
    const Anchor::Vector4 target{own.target[0], own.target[1], own.target[2], 1};
    if (section.scene && section.scene->focusObject == section.object)
        list.addMarker(this, Anchor::transformPoint(target, camera), std::nullopt);
    if (section.cameraFirstPass) {
        const bool editable = table.get<EffectItemNumberGroup>(kGroup).isAnchorEditable(section)
            && table.get<EffectItemNumberGroup>(kGroup2).isAnchorEditable(section);
        // The button's state is 0 in free view, 1 when both position groups can be edited and 2
        // when they cannot.
        list.addButton(section.object, self, Anchor::Code::kCameraViewMode, freeView ? 0 : editable ? 1 : 2);
    }
    // The handle addresses the key point the frame stands on, else the whole object.
    const Edit::Object& object = *section.object;
    int32_t code = Anchor::Code::kWholeObject;
    // At or past the object's end the handle addresses the last key point, numbered by the section
    // count. At the very start of a section it addresses that section's index.
    if (section.frame >= object.end)
        code = object.sectionCount();
    else if (section.sectionTime.elapsed == 0)
        code = section.sectionTime.index;
    Anchor::AnchorItem& handle
        = list.items.emplace_back(Anchor::kCamera, Anchor::Flag::kRawOffset, section.object, self, code);
    handle.transform = camera;
    // Position holds the stored target offsets, not a point in the world, because dragCamera moves
    // them and writes them back. The world target goes into payloadA.
    handle.position = handle.lastPosition = {float(table.number(kTargetX).getCurrentValue(section)),
        float(table.number(kTargetY).getCurrentValue(section)), float(table.number(kTargetZ).getCurrentValue(section)),
        1};
    // The drag turns the camera that is looked through: in free view the free camera, about
    // its own target from where it stands, or the first drag would put it on the camera
    // object's orbit.
    const Record& turned = freeView ? frame->used : own;
    handle.payloadA = {turned.target[0], turned.target[1], turned.target[2], 1};
    const Vec3 v{turned.eye[0] - turned.target[0], turned.eye[1] - turned.target[1], turned.eye[2] - turned.target[2]};
    // Polar, azimuth, distance and a flag for a target that follows the eye. An eye at (0, 0,
    // -1024) looking at the origin gives pi/2, pi and 1024. The flag stays 0 in free view, so a
    // drag there orbits the free camera.
    handle.payloadB = {std::atan2(std::sqrt(v[0] * v[0] + v[2] * v[2]), v[1]), std::atan2(v[0], v[2]),
        std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), followsEye(section) && !freeView ? 1.0f : 0.0f};
    // In free view the camera's own position shows as a move handle too.
    if (freeView)
        MoveEffect::addPreviewAnchors(section, 0, 0);
}

// A right drag is consumed here. A click on the view mode button flips the free-view setting and
// is then passed on to MoveEffect like other events.
bool CameraControl::anchorEvent(Anchor::AnchorEvent& event)
{
    if (event.event == Anchor::AnchorEvent::kRightDrag) {
        dragCamera(event);
        return true;
    }
    if (event.event == Anchor::AnchorEvent::kClick && event.sectionCode == Anchor::Code::kCameraViewMode) {
        const bool freeView
            = System::Config::userDocument().getSection("Render.video").findValue("CameraFreeView").toInt(0) != 0;
        Edit::EditCommand::setCameraFreeView(!freeView);
    }
    return MoveEffect::anchorEvent(event);
}

// A plain drag orbits the target, Control changes the distance and Shift slides eye and target
// together. When the target follows the eye there is no orbit, and the drag moves the eye itself.
void CameraControl::dragCamera(Anchor::AnchorEvent& event)
{
    if (!event.control || !event.object)
        return;
    const bool shift = event.modifiers & Anchor::AnchorControl::kShift;
    const bool control = event.modifiers & Anchor::AnchorControl::kControl;
    const float dx = float(event.dx), dy = float(event.dy);
    Vec3 target = xyz(event.payloadA);
    Vec3 offset = xyz(event.position);
    // The point at the target's depth that the cursor moved over, as a move in space.
    const auto screenMove = [&](const Vec3& at) {
        // The cursor's movement is negated so that the camera moves against it and the picture
        // appears to follow the mouse.
        const Anchor::Vector4 p = event.control->moveInScreen(event, {at[0], at[1], at[2], 1}, event.transform,
            int32_t(-dx), int32_t(-dy));
        const float w = p[3] != 0 ? p[3] : 1.0f;
        return Vec3{p[0] / w - at[0], p[1] / w - at[1], p[2] / w - at[2]};
    };
    const AnchorTarget key{event.sectionCode, event.object->sectionCount()};
    std::vector<EffectItemNumber*> positions;
    // Eye rows take indices 0 to 2 and target rows 3 to 5; the writes below rely on this order.
    for (size_t row : {kX, kY, kZ, kTargetX, kTargetY, kTargetZ})
        positions.push_back(&table.number(row));
    // A whole-object drag would move every stored value of an item that keeps several.
    const bool editable = event.sectionCode <= Anchor::Code::kLastKeyPoint
        || std::all_of(positions.begin(), positions.end(),
            [](const EffectItemNumber* n) { return n->values.size() <= 1; });
    Edit::EditService* edit = Edit::EditService::get();
    const bool freeView
        = System::Config::userDocument().getSection("Render.video").findValue("CameraFreeView").toInt(0) != 0;

    // A drag that may change nothing ends at once, outside free view.
    const auto refuse = [&] { event.control->resetDrag(); };
    // Adding to the eye is enough here, since the target offsets are measured from it. Control
    // moves the eye along its line of sight, taking +Z when the offset is zero, as recordInUse
    // does.
    if (event.payloadB[3] == 1.0f) {
        if (!editable) {
            refuse();
            return;
        }
        Vec3 move;
        if (control) {
            Vec3 direction = normalised(offset);
            if (direction == Vec3{0, 0, 0})
                direction = {0, 0, 1};
            move = {direction[0] * -dy * kZoomPerPixel, direction[1] * -dy * kZoomPerPixel,
                direction[2] * -dy * kZoomPerPixel};
        } else {
            move = screenMove(target);
        }
        for (size_t i = 0; i < 3; ++i)
            positions[i]->addValue(key, double(move[i]));
        return;
    }
    Orbit orbit{event.payloadB[0], event.payloadB[1], event.payloadB[2]};
    // Shifting target and offset by the same amount keeps the orbit unchanged, so orbitEye carries
    // the eye along with them.
    if (shift) {
        const Vec3 move = screenMove(target);
        for (size_t i = 0; i < 3; ++i) {
            target[i] += move[i];
            offset[i] += move[i];
        }
    } else {
        orbit = orbitDrag(orbit, dx, dy, control);
    }
    const Vec3 eye = orbitEye(target, orbit);
    // The handle keeps where the drag has taken it for the next step.
    event.payloadA = {target[0], target[1], target[2], 1};
    event.position = {offset[0], offset[1], offset[2], 1};
    event.payloadB = {orbit.polar, orbit.azimuth, orbit.distance, event.payloadB[3]};
    // Free view changes only the scene's display camera and leaves the object's parameters alone.
    // It is handled before the editable test so that a camera with several stored values can still
    // be viewed from elsewhere.
    if (freeView) {
        if (!edit || !edit->getCurrentScene())
            return;
        Edit::Scene::Camera& camera = edit->getCurrentScene()->displayCamera;
        Vec3 look{camera[4], camera[5], camera[6]};
        if (look == eye)
            look[2] += 1.0f;
        const Vec3 away{look[0] - eye[0], look[1] - eye[1], look[2] - eye[2]};
        const float distance = std::sqrt(away[0] * away[0] + away[1] * away[1] + away[2] * away[2]);
        // The look point is pushed out along the same direction, so the view does not turn. With
        // the eye at Z -100 and the look point at 0, the distance of 100 becomes 256 and the look
        // point moves to Z 156.
        if (distance < kFreeViewReach) {
            const Vec3 d = normalised(away);
            look = {eye[0] + d[0] * kFreeViewReach, eye[1] + d[1] * kFreeViewReach, eye[2] + d[2] * kFreeViewReach};
        }
        for (size_t i = 0; i < 3; ++i) {
            camera[i] = eye[i];
            camera[4 + i] = look[i];
        }
        return;
    }
    if (!editable) {
        refuse();
        return;
    }
    // The eye is written as an absolute position, unlike the relative step taken when the target
    // follows it. The target offsets are written only for a Shift drag, the one case here that
    // moves them.
    for (size_t i = 0; i < 3; ++i)
        positions[i]->setValue(key, double(eye[i]));
    if (shift)
        for (size_t i = 0; i < 3; ++i)
            positions[3 + i]->setValue(key, double(offset[i]));
}

const EffectKind CameraControl::kind{19, kName, &registerBuiltin<CameraControl>};

} // namespace Effect
