#pragma once
// The evaluation context of one scene at one frame: which scene, frame and object are being
// evaluated, where the object stands in its sections, which objects' filters act on it,
// the group and camera scopes around it, its drawing state, the frame's target and the
// preview's handle list. The scene walk builds it and gives every task its own copy; every
// effect operation receives one. One class serves video and audio: the audio fields rest at
// their fresh values in a video walk and the video fields in an audio walk.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/OutputView.h"
#include "effect/SectionTime.h"
#include "media/RenderSectionBase.h"
#include "render/RowMatrix.h"

namespace Anchor {
class AnchorList;
}
namespace Media {
class AudioBuffer;
class RenderBuffer;
class ResourceBuffer;
struct LightSource;
}
namespace Effect {
class EffectBase;
}

namespace Render {

class PreInputBuffer;
class ResourceCache;
class RenderVideoWorker;
class RenderAudioWorker;

using ObjectList = std::vector<Edit::ObjectRef>;

// The scope a control object opens for one frame (a group, an audio group or a camera):
// what its control operations compute, read by the objects inside it through their section
// copies. It belongs to the walk of that frame, so nested renders of the same scene, which
// meet the same control effects, keep scopes of their own.
struct ScopeRecord {
    Edit::ObjectRef object;
    std::shared_ptr<ScopeRecord> parent; // the enclosing scope of the same kind
    int32_t scopeEnd = 0;                // last layer the scope holds
    RowMatrix world;                     // a group's world matrix
    RowMatrix viewProjection;            // a group's or a camera's view-projection
    bool hasViewProjection = false;
    std::array<float, 3> lookAt{0, 0, 0}; // a camera's look-at point
    std::array<float, 3> eye{0, 0, -1024}; // a camera's eye (objects facing it turn along lookAt - eye)
    float focal = 1024.0f;               // a camera's focal length: what stands this far from the eye keeps its pixel size
    bool flat = true;                    // a group that, with every group around it, leaves the screen plane as it is
    std::array<float, 4> focus{0, 0, 0, 0}; // a camera's focus point: its axes are drawn through it when [3] > 0
    float gainLeft = 1.0f;               // an audio group's gains
    float gainRight = 1.0f;
    std::shared_ptr<void> data;          // whatever else the control effect keeps per frame
};

class RenderSection : public Effect::ObjectFrame, public Media::RenderSectionBase {
public:
    // The object kinds of the activity rule and the section lists.
    enum MediaKind : uint8_t { kAnyMedia = 0, kVideo = 1, kAudio = 2, kVideoAudio = 3, kCamera = 4 };

    // The samples of a frame: start = round(audioRate x frame x scale / rate).
    struct SampleRange {
        int64_t objectOffset = 0;
        int32_t audioRate = 0;
        int64_t start = 0;
        int32_t count = 0;
    };

    // A bare section of a scene at a frame, nothing walked (tests, and the services that
    // need a context without a render). The walks are built by the workers.
    RenderSection() = default;
    RenderSection(Edit::Scene* scene, int32_t frame);
    RenderSection(const RenderSection& other) = default;
    RenderSection(RenderSection&& other) noexcept = default;
    RenderSection& operator=(const RenderSection& other) = default;
    RenderSection& operator=(RenderSection&& other) noexcept = default;
    ~RenderSection() override;

    // Base part (ObjectFrame carries layer, frame and the part index).
    Edit::Scene* scene = nullptr;
    int32_t mediaOffset = 0;
    int32_t partCount = 1;
    int32_t frameOffset = 0;
    Edit::ObjectRef object;
    Effect::SectionTime sectionTime;
    std::shared_ptr<ObjectList> sectionList;

    // Video form. The vertex list is the media base's mesh.
    Effect::OutputView state;
    Anchor::AnchorList* anchorList = nullptr;
    ResourceCache* cache = nullptr;
    std::shared_ptr<PreInputBuffer> preInputBuffer;
    bool offscreen = false;
    bool drawn = false;
    bool split = false;
    bool cameraFirstPass = true;
    bool clipFirst = true;
    bool expandedColor = false;
    // The scopes around the object: its innermost group and its camera, and for a control
    // task the scope the control object itself opens (where its operations store what
    // they compute).
    std::shared_ptr<ScopeRecord> groupScope;
    std::shared_ptr<ScopeRecord> cameraScope;
    std::shared_ptr<ScopeRecord> openingScope;

    // Audio form.
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
    ::Media::AudioBuffer* output = nullptr;
    Edit::ObjectRef groupAudio;
    std::shared_ptr<ScopeRecord> groupAudioScope;
    std::shared_ptr<::Media::Volume> volume;
    int64_t objectSampleOffset = 0;
    uint32_t audioRate = 0;
    int64_t sampleStart = 0;

    int32_t partIndex() const { return part; }

    // Makes the object current: its frame range and sections for value queries, and its
    // section time at the section's frame and time.
    void setObject(const Edit::ObjectRef& current);
    // The position of a frame in the object's sections.
    static void setSectionFrame(Effect::SectionTime& out, const Edit::Object& object, int32_t frame, double time);
    // A new section list: the current object, then the filter objects directly below it.
    void makeSectionList(uint8_t media);
    // The active object of a layer for a media kind, or none.
    static Edit::ObjectRef findActiveObject(Edit::Scene& scene, int32_t layer, int32_t frame, uint8_t media);
    static bool isActive(const Edit::Object& object, uint8_t media);
    static SampleRange getFrameSampleRange(const RenderSection& section);
    // round(audioRate x frame x scale / rate), halves away from zero, in double precision.
    static int64_t sampleAt(uint32_t audioRate, int64_t frame, int32_t rate, int32_t scale);

    // The drawing state of the current object, from its control effect or from the output
    // effect of its section list's head.
    static Effect::OutputView getOutputView(RenderSection& section);
    // The filter walk with the handle list set aside; afterwards other's drawn flag follows
    // this section's.
    std::unique_ptr<::Media::ResourceBuffer> applyFilters(std::unique_ptr<::Media::ResourceBuffer> image,
        const Effect::EffectBase* after, RenderSection* other);
    // The filter walk from the start or after an effect; the handle list is left as it is.
    std::unique_ptr<::Media::ResourceBuffer> filterWalk(std::unique_ptr<::Media::ResourceBuffer> image,
        const Effect::EffectBase* after);
    // Hands the image (or, without one, the vertex list) to the head's output effect.
    void outputVideo(::Media::ResourceBuffer* image) override;
    void anchorDraw(int32_t width, int32_t height);
    // The passes over the section list.
    void preInputVideoPass();
    void controlVideoPass();
    void filterAnchorPass(int32_t width, int32_t height);
    void cameraLightAnchorPass(int32_t width, int32_t height);
    void preInputAudioPass();
    std::unique_ptr<::Media::AudioBuffer> filterAudioWalk(std::unique_ptr<::Media::AudioBuffer> buffer);
    void outputAudio(std::unique_ptr<::Media::AudioBuffer>& buffer);

    // Transforms of an object state.
    static RowMatrix getObjectTransform(const Effect::OutputView& view);
    static RowMatrix getObjectRotation(const Effect::OutputView& view);
    static RowMatrix getScreenProjection(float originX, float originY, uint32_t width, uint32_t height);
    RowMatrix getGroupTransform(const Effect::OutputView& view) const;
    RowMatrix getGroupCameraTransform(const Effect::OutputView& view) const;
    RowMatrix getGroupCameraMatrix(const Effect::OutputView& view) const;
    RowMatrix getCameraTransform(const Effect::OutputView& view) const;
    // An object of fixed size under a camera: its world matrix scaled about its position so
    // that it keeps its pixel size whatever its distance from the eye and the camera's focal
    // length; any other object's matrix unchanged.
    RowMatrix keepFixedSize(const Effect::OutputView& view, const RowMatrix& world) const;
    // The shadow map's view-projection for a light of the camera scope: from the look-at
    // point plus the light's offset (pos) towards that point, an orthographic window of
    // range x range and depth z / depth + 0.5.
    RowMatrix getShadowViewProjection(const Effect::OutputView& view, const ::Media::LightSource& light) const;

    // The group scope whose object is the view's group (the innermost when none matches).
    const ScopeRecord* findGroupScope(const Effect::OutputView& view) const;

private:
    // Runs f with the object made current, and puts the previous object back however f ends.
    template <class F>
    void withObject(const Edit::ObjectRef& target, F&& f);
};

} // namespace Render
