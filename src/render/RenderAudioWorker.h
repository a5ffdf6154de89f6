#pragma once
// Renders sound one video frame at a time: the samples a frame covers at the scene's audio
// rate. Requesters post a frame request and get the frame's stereo buffer back; the audio
// cache asks for whole seconds of a scene's sound, and effects for a scene's sound of one
// frame as a rendering buffer.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "media/AudioBuffer.h"
#include "render/PreInputBuffer.h"
#include "render/ReadAccess.h"
#include "render/RenderTaskType.h"
#include "render/SceneWalk.h"
#include "system/SyncEvent.h"
#include "system/WorkerThread.h"

namespace Render {

class RenderAudioWorker : public AudioWalkWorker {
public:
    using Callback = std::function<void(int32_t frame, Media::AudioBuffer& buffer)>;
    using BlockCallback = std::function<void(std::shared_ptr<Media::AudioBuffer> block)>;

    // A scene's sound of one frame and the event set when the samples are final. The event
    // is set whatever happens; a render that failed leaves no samples.
    class RenderingBuffer : public PreInputBuffer, public Media::AudioBuffer, public Sync::Event {
    public:
        void clearSamples() { allocate(0, 2); }
    };

    RenderAudioWorker();
    explicit RenderAudioWorker(ProjectSource project);
    ~RenderAudioWorker() override;

    // Returns at once; a preview request first withdraws the preview requests still queued.
    void requestTask(RenderTaskType type, int32_t frame, Callback callback);
    // One second (block k) of the scene's sound: walked now on the calling thread, which
    // holds the read access; the completion runs on the object thread.
    void createSceneAudioBlock(Edit::Scene& scene, int32_t block, BlockCallback callback);
    // The scene's sound at a frame: walked now on the calling thread, which holds the read
    // access, but never beside another walk of this worker (the effects' preparations run
    // one walk at a time, as their drawing runs on the one object thread); the buffer's
    // event is set once the object thread has mixed it.
    std::shared_ptr<PreInputBuffer> createRenderingBuffer(Edit::Scene& scene, int32_t frame);

    // The first frame of block k: (rate x k x audioRate) div (audioRate x scale).
    static int32_t firstFrameOfBlock(const Edit::Scene& scene, int32_t block);

    Worker::WorkerThread& frameWorker() { return *frameThread; }
    Worker::WorkerThread& objectWorker() { return *objectThread; }

    const char* walkerName() const override { return "RenderAudioWorker"; }
    void queueSizing(Media::AudioBuffer* output, int32_t count) override;
    void queueObject(RenderSection section) override;
    void queueControl(RenderSection section) override;

private:
    void runFrameTask(int32_t frame, const Callback& callback);
    template <class F>
    void effectTask(F&& f);

    ProjectSource project;
    // Held for each walk: the walks of frame requests, of scene blocks and of the rendering
    // buffers other workers ask for reach the same effect instances. A walk inside a walk
    // (a scene's sound within the sound) is on the same thread.
    std::recursive_mutex walkMutex;
    std::unique_ptr<Worker::WorkerThread> frameThread;
    std::unique_ptr<Worker::WorkerThread> objectThread;
};

} // namespace Render
