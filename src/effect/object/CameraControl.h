#pragma once
// Places a camera in front of the layers below it. Its begin call (when the scene walk
// reaches its layer) works out the camera of the frame, clears the scope's depth and
// translucent buffers and lets the lights below it add their records; the objects of its
// layers are then drawn through the camera's view-projection; its end call lights them,
// draws the preview's guide lines, closes the scope and lets the camera filters (the light
// bloom) finish the picture. What a frame computes lives in the scope record the walk
// opened for it, never in the effect, so another walk of the same scene cannot change it.
#include <array>
#include <cstdint>
#include <memory>

#include "edit/Scene.h"
#include "effect/MoveEffect.h"
#include "effect/SharedResourceEffect.h"
#include "effect/EffectKind.h"
#include "effect/ItemTable.h"
#include "effect/object/OutputShaderEffect.h"
#include "media/ConstantBufferCommon.h"
#include "media/PixelShader.h"
#include "media/VertexBufferCommon.h"
#include "media/VertexShader.h"
#include "shader/ComResource.h"
#include "render/RowMatrix.h"

namespace Render {
struct ScopeRecord;
}

namespace Effect {

class CameraControl : public SharedResourceEffect<CameraControl, struct CameraControlResource, MoveEffect>,
                      public OutputShaderEffect {
public:
    // Where the camera stands and looks, its roll in degrees and its focal length in pixels.
    struct Record {
        std::array<float, 4> eye{0, 0, -1024, 1};
        std::array<float, 4> target{0, 0, 0, 1};
        std::array<float, 4> up{0, 1, 0, 0};
        float roll = 0;
        float focal = 1024;
    };
    // What the begin call keeps for the end call in the scope record.
    struct FrameState {
        Record own;  // from the items (and the camera scripts)
        Record used; // the one drawn with: the scene's free-view camera in free view
        bool freeView = false;
    };
    // The camera handle's orbit: polar angle and azimuth in radians, distance from the target.
    struct Orbit {
        float polar = 0;
        float azimuth = 0;
        float distance = 0;
    };

    CameraControl();
    static const EffectKind kind;

    void controlVideo(Render::RenderSection& section) override;
    // The section's drawing state moved to the camera's eye, where its handle stands.
    OutputView getOutputView(Render::RenderSection& section) override;
    EffectItemLayerRange& getLayerRange() override;
    // In preview renders, after the end call: the target's marker, the view-mode button, the
    // camera handle, the move handles in free view and the camera filters' handles.
    void addPreviewAnchors(Render::RenderSection& section, int32_t width, int32_t height) override;
    // The right-button drag of the camera handle orbits, pans and zooms; the view-mode
    // button switches free view; the rest are the move handles' events.
    bool anchorEvent(Anchor::AnchorEvent& event) override;

    // The camera of the items at the section's frame (the target by the followed layer).
    Record recordAt(Render::RenderSection& section);
    // The followed layer's object position at the frame: the private positions of the
    // target-layer item filled per key value, then read at the frame.
    std::array<float, 3> getTargetPosition(Render::RenderSection& section);

    // 1024 for a field of view of 0 or less, else (height / 2) / tan(fov / 2).
    static float focalLength(float fieldOfViewDegrees, float height);
    // The camera drawn with: the scene's free-view camera when one is given, else the own
    // one; a target on the eye is moved 1 along +z.
    static Record recordInUse(const Record& own, const Edit::Scene::Camera* freeView);
    // LookTo(eye, target - eye, up) x Rz(roll); a target on the eye looks along +z.
    static Render::RowMatrix viewMatrix(const Record& record);
    // The perspective whose clip w is the view depth and depth (f / 20) / view depth.
    static Render::RowMatrix projection(float focal, float width, float height);
    static Render::RowMatrix cameraMatrix(const Record& record, float width, float height);
    // The unit vectors from the image rectangle's corners (at the focal distance) to the
    // eye, top-left, top-right, bottom-right, bottom-left.
    static std::array<std::array<float, 3>, 4> cornerRays(const Record& record, float width, float height);
    // An orbit drag by (dx, dy) pixels: zoom changes the distance (never below 4), else
    // the angles turn, the polar angle kept inside (0.001, 3.1405928).
    static Orbit orbitDrag(Orbit orbit, float dx, float dy, bool zoom);
    static std::array<float, 3> orbitEye(const std::array<float, 3>& target, const Orbit& orbit);
    // The grid lines of a step and range, or 0 when the grid is skipped (a step of 0 or
    // less, or more than kMaxGridLines lines).
    static int64_t gridLineCount(float step, float range);
    static constexpr int64_t kMaxGridLines = 10000;

private:
    // Whether the target layer names the camera's own layer unmoving: the target then
    // follows the eye.
    bool followsEye(const Render::RenderSection& section) const;
    void addCameraHandles(Render::RenderSection& section, const std::shared_ptr<EffectBase>& self);
    void dragCamera(Anchor::AnchorEvent& event);
    void begin(Render::RenderSection& section, Render::ScopeRecord& scope);
    void end(Render::RenderSection& section, Render::ScopeRecord& scope);
    void drawGuides(Render::RenderSection& section, Render::ScopeRecord& scope, const FrameState& frame);
    // A band of the given half width in pixels from p to q in the colour.
    void drawLine(Media::RenderBuffer& target, const Render::RowMatrix& camera, const std::array<float, 3>& p,
        const std::array<float, 3>& q, const std::array<float, 4>& colour, float width);
    void drawTriangle(Media::RenderBuffer& target, const Render::RowMatrix& camera,
        const std::array<std::array<float, 3>, 3>& corners, const std::array<float, 4>& colour);
    void drawStrip(Media::RenderBuffer& target, const std::array<std::array<float, 5>, 4>& vertices,
        const std::array<float, 4>& colour);

    ItemTable table;
};

// The guide-line shaders, their strip and colour constants, made once for the kind on first
// use (the kind is registered where no GPU may exist).
struct CameraControlResource {
    struct Shaders {
        Shaders();
        Media::VertexShader vertex;
        Media::PixelShader pixel;
        Media::VertexBufferCommon strip{4, 40, Platform::GpuTopology::TriangleStrip};
        Media::ConstantBufferCommon colour{16};
    };
    CameraControlResource();
    Media::ComResource<Shaders> shaders;
};

} // namespace Effect
