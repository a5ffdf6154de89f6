/*
 * Splits the making of sound over two threads. A walk over the scene runs on the frame thread, or
 * on the caller's thread for blocks and rendering buffers, and leaves the sample work to the
 * object thread through queueSizing, queueObject and queueControl. That thread takes its tasks in
 * the order they were queued, so a copy or completion posted behind a walk finds the finished mix.
 * walkMutex covers the walks, not the tasks they leave behind.
 */
#include "render/RenderAudioWorker.h"

#include "effect/EffectBase.h"
#include "render/ObjectQueue.h"
#include "system/Log.h"

namespace Render {

namespace {

constexpr const char* kObjectThreadName = "RenderObjectWorkerAudio";
constexpr int32_t kObjectQueueBound = 10;

int64_t sampleOf(const Edit::Scene& scene, int64_t frame)
{
    return RenderSection::sampleAt(uint32_t(std::max(scene.audioRate, 0)), frame, scene.videoRate, scene.videoScale);
}

} // namespace

RenderAudioWorker::RenderAudioWorker() : RenderAudioWorker(ProjectSource::current()) {}

RenderAudioWorker::RenderAudioWorker(ProjectSource project) : project(std::move(project))
{
    frameThread = std::make_unique<Worker::WorkerThread>("RenderAudioWorker");
    objectThread = std::make_unique<Worker::WorkerThread>(kObjectThreadName);
    objectThread->semaphore().setMax(kObjectQueueBound);
}

RenderAudioWorker::~RenderAudioWorker()
{
    // The frame thread goes first, because its tasks still post to the object thread.
    frameThread->stop();
    objectThread->stop();
}

// Rounds down, so the frame may begin before the block does. At 30000/1001 frames per second and
// 48000 Hz, block 1 gives 29, whose samples start at 46446 while the block starts at 48000.
int32_t RenderAudioWorker::firstFrameOfBlock(const Edit::Scene& scene, int32_t block)
{
    const int64_t divisor = int64_t(scene.audioRate) * scene.videoScale;
    if (divisor == 0)
        return 0;
    return int32_t(int64_t(scene.videoRate) * block * scene.audioRate / divisor);
}

void RenderAudioWorker::requestTask(RenderTaskType type, int32_t frame, Callback callback)
{
    if (type == kPreviewTask)
        frameThread->removeTasks(kPreviewTask);
    frameThread->addTask(type, [this, frame, callback = std::move(callback)] { runFrameTask(frame, callback); });
}

void RenderAudioWorker::runFrameTask(int32_t frame, const Callback& callback)
{
    // Lives outside the inner scope because object tasks write into it through a plain pointer.
    // The scope's objects end in reverse order, wait before loan before access, so their
    // declarations must keep this order. The callback then runs without the edit lock, and also
    // when there is no scene.
    Media::AudioBuffer buffer;
    {
        ReadAccess access(project);
        ReadAccess::Loan loan(access, *objectThread);
        ObjectWait wait(*objectThread);
        clearSceneKeys();
        if (access.scene()) {
            std::lock_guard walking(walkMutex);
            SceneWalk::audio(*this, *access.scene(), frame, &buffer);
        }
    }
    callback(frame, buffer);
}

// An exception ends only the task it was thrown in: it is reported, and the thread goes on with
// the next object.
template <class F>
void RenderAudioWorker::effectTask(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        reportEffectFailure(kObjectThreadName, e);
    }
}

// Sizing is a task too, so it falls between the mixes of the frame before and those of the new
// frame when one buffer serves several walks. The output must stay alive until the task has run.
void RenderAudioWorker::queueSizing(Media::AudioBuffer* output, int32_t count)
{
    objectThread->addTask(0, [output, count] {
        output->allocate(std::max(count, 0), 2);
        output->clear();
    });
}

// Input, filters and output run in one task on a section the task owns. An input without samples
// ends it before any filter is called.
void RenderAudioWorker::queueObject(RenderSection section)
{
    objectThread->addTask(0, [this, s = std::move(section)]() mutable {
        effectTask([&] {
            std::unique_ptr<Media::AudioBuffer> buffer;
            s.object->effects.front()->inputAudio(buffer, s);
            if (!buffer || buffer->getSamples() == 0)
                return;
            buffer = s.filterAudioWalk(std::move(buffer));
            s.outputAudio(buffer);
        });
    });
}

void RenderAudioWorker::queueControl(RenderSection section)
{
    objectThread->addTask(0, [this, s = std::move(section)]() mutable {
        effectTask([&] { s.object->effects.front()->controlAudio(s); });
    });
}

void RenderAudioWorker::createSceneAudioBlock(Edit::Scene& scene, int32_t block, BlockCallback callback)
{
    const int32_t blockLength = std::max(scene.audioRate, 0);
    auto blockBuffer = std::make_shared<Media::AudioBuffer>();
    blockBuffer->allocate(blockLength, 2);
    // Parts that no frame fills, such as those after the scene's last frame, stay silent.
    blockBuffer->clear();
    auto frameBuffer = std::make_shared<Media::AudioBuffer>();
    // A scene refused as recursive delivers no block: its silence belongs to this nesting
    // alone and must not stand in the cache for the scene's real sound.
    auto refused = std::make_shared<bool>(false);
    // The completion goes behind every copy, also when a walk fails on the way.
    QueuedRelease release(*objectThread, {blockBuffer, frameBuffer, refused},
        [blockBuffer, refused, callback = std::move(callback)] { callback(*refused ? nullptr : blockBuffer); });
    const int64_t start = int64_t(block) * blockLength;
    int32_t written = 0;
    std::lock_guard walking(walkMutex);
    for (int32_t f = firstFrameOfBlock(scene, block); written < blockLength && f <= scene.lastFrame; ++f) {
        if (!SceneWalk::audio(*this, scene, f, frameBuffer.get())) {
            *refused = true;
            break;
        }
        // The samples of frame f to skip. For block 1 at 30000/1001 and 48000 Hz, frame 29 gives
        // 48000 - 46446 = 1554 of its 1602 samples, so 48 are written; frame 30 starts at 48048
        // and its offset is 0.
        const int32_t offset = int32_t(start + written - sampleOf(scene, f));
        const int32_t length = int32_t(sampleOf(scene, int64_t(f) + 1) - sampleOf(scene, f));
        // The unsigned comparison also catches a negative offset, which turns into a very large
        // number.
        if (uint32_t(offset) > uint32_t(length)) {
            System::Log::error("Render::RenderAudioWorker::createSceneAudioBlock", "invalid rendering sample position.");
            break;
        }
        objectThread->addTask(0, [blockBuffer, frameBuffer, written, offset, length] {
            // The size is known only once the walk's tasks have run, hence the test inside the
            // task. On a mismatch this stretch stays silent, while the later frames keep their
            // places.
            if (frameBuffer->getSamples() != length) {
                System::Log::error("Render::RenderAudioWorker::createSceneAudioBlock", "invalid rendering sample num.");
                return;
            }
            blockBuffer->copyFrom(written, *frameBuffer, offset, length);
        });
        written += length - offset;
    }
}

std::shared_ptr<PreInputBuffer> RenderAudioWorker::createRenderingBuffer(Edit::Scene& scene, int32_t frame)
{
    auto buffer = std::make_shared<RenderingBuffer>();
    // Set when the completion has run, or when it is dropped unrun.
    struct Completion {
        std::shared_ptr<RenderingBuffer> buffer;
        bool walked = false;
        bool mixed = false;
        ~Completion()
        {
            if (!mixed)
                buffer->clearSamples();
            buffer->set();
        }
    };
    auto completion = std::make_shared<Completion>();
    completion->buffer = buffer;
    // The lambda owns nothing; the list given to release keeps the completion alive until then. If
    // the walk throws, walked stays false and the destructor drops the samples before it sets the
    // event.
    QueuedRelease release(*objectThread, {completion}, [c = completion.get()] { c->mixed = c->walked; });
    std::lock_guard walking(walkMutex);
    SceneWalk::audio(*this, scene, frame, buffer.get());
    completion->walked = true;
    return buffer;
}

} // namespace Render
