#pragma once
// The scene walk: a scene at a frame, visited layer by layer. It decides which objects are
// active, opens and closes the scopes of the control objects (group, camera, time) and of
// clipping runs, orders a camera scope's objects by depth, runs the preparation operations
// and queues every drawable and control object as a task with its own copy of the section.
// It draws nothing: the tasks run later, in queue order, on the worker's object thread.
#include <cstdint>
#include <memory>

#include "render/RenderWorkerBase.h"

namespace Media {
class AudioBuffer;
class RenderBuffer;
class ResourceBuffer;
}

namespace Render {

class ResourceCache;

// A clipping run: the mask the clipped objects draw into and the copy of the frame taken
// when the run opened.
struct ClipRun {
    std::shared_ptr<Media::RenderBuffer> mask;
    std::shared_ptr<Media::ResourceBuffer> copy;
    int32_t runEnd = 0;
};

// What a video walk queues into; the video worker queues onto its object thread.
class VideoWalkWorker : public RenderWorkerBase {
public:
    virtual void queueFrameStart(Edit::Scene& scene, Media::RenderBuffer* target) = 0;
    virtual void queueObject(RenderSection section) = 0;
    virtual void queueControl(RenderSection section) = 0;
    virtual ClipRun openClipRun() = 0;
    virtual void queueClipBegin(RenderSection section, const ClipRun& run) = 0;
    virtual void queueClipComposite(RenderSection section, const ClipRun& run) = 0;
    virtual void queueFrameEnd() = 0;
    // Returns once every task queued so far has run: a camera scope's depth order needs the
    // matrices its camera and groups compute in their tasks.
    virtual void waitForQueued() {}
};

// What an audio walk queues into.
class AudioWalkWorker : public RenderWorkerBase {
public:
    // The output sized to count samples of two channels, cleared.
    virtual void queueSizing(Media::AudioBuffer* output, int32_t count) = 0;
    virtual void queueObject(RenderSection section) = 0;
    virtual void queueControl(RenderSection section) = 0;
};

struct VideoWalkArgs {
    Edit::Scene* scene = nullptr;
    int32_t frame = 0;
    Media::RenderBuffer* target = nullptr;
    ResourceCache* cache = nullptr;
    Anchor::AnchorList* anchorList = nullptr;
    int32_t mediaOffset = 0;
    int32_t lastLayer = 2147483647;
    bool nested = false;
};

namespace SceneWalk {

// Names of the control effects the walk tells apart.
inline constexpr char16_t kGroupControl[] = u"グループ制御";
inline constexpr char16_t kCameraControl[] = u"カメラ制御";
inline constexpr char16_t kTimeControl[] = u"時間制御(オブジェクト)";
inline constexpr char16_t kGroupAudioControl[] = u"グループ制御(音声)";
inline constexpr char16_t kBasicOutput[] = u"基本出力";
inline constexpr char16_t kExpandedColor[] = u"拡張色設定";

// Layers 0 to the smaller of lastLayer and the scene's last used layer; returns when every
// task is queued. False when the scene is refused as one that is already being walked (its
// target is only cleared).
bool video(VideoWalkWorker& worker, const VideoWalkArgs& args);
// Every layer of the scene for the samples of one frame, mixed into output. False when the
// scene is refused as recursive (its frame stays silent).
bool audio(AudioWalkWorker& worker, Edit::Scene& scene, int32_t frame, Media::AudioBuffer* output);

// The last layer a control object acts on: its layer plus its layer range (0: all below).
int32_t rangeEnd(const Edit::Object& object);

} // namespace SceneWalk

} // namespace Render
