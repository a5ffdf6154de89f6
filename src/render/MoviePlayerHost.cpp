#include "render/MoviePlayerHost.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <system_error>
#include <thread>

#include "edit/EditService.h"
#include "media/Direct3DService.h"
#include "media/FrameImage.h"
#include "media/XAudio2Service.h"
#include "platform/gpu/GpuImagePool.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderVideoWorker.h"
#include "resource/ResourceService.h"
#include "system/Log.h"
#include "system/SyncTimer.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace Render {

namespace {

// The plain copy of the image set.
constexpr size_t kCopyShader = 2;

// Besides the queue's frames, pictures are held by the frame being rendered and the one being
// handed over (the queue's window does not count them), by the frame the screen shows, and by
// the newest picture, kept for the frames that repeat it.
constexpr size_t kPicturesBeyondQueue = 4;
// Working-format targets of a playback's frames held at once: the one drawn, the two waiting
// for their hand-over and the one being handed over.
constexpr uint32_t kTargetsInFlight = 4;

} // namespace

MoviePlayerHost::MoviePlayerHost(RenderVideoWorker& video, RenderAudioWorker& audio)
    : video(video), audio(audio), edit(Edit::EditService::get()), voice(Media::XAudio2Service::get()),
      window(Window::WindowService::get())
{
}

MoviePlayerHost::~MoviePlayerHost()
{
    if (targets.joinable())
        targets.join();
    if (timerWatched && window)
        window->removeWaitHandle(timer->handle());
}

int64_t MoviePlayerHost::counter()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t MoviePlayerHost::frequency() { return 1000000000; }

void MoviePlayerHost::pause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

void MoviePlayerHost::showPlayingCursor(bool playing)
{
    auto* mouse = Window::WindowMouseService::get();
    if (!mouse)
        return;
    const auto shape = playing ? Window::WindowMouseService::Cursor::AppStarting
                               : Window::WindowMouseService::Cursor::Arrow;
    // A cursor of its own (a drag, the footer's busy cursor) stays until its owner ends it
    // and then returns to the new default.
    if (mouse->currentCursor == mouse->defaultCursor)
        mouse->currentCursor = shape;
    mouse->defaultCursor = shape;
    mouse->updateWindowCursor();
}

Edit::SceneRef MoviePlayerHost::currentScene() { return edit ? edit->getCurrentScene() : nullptr; }

void MoviePlayerHost::setCurrentFrame(int32_t frame)
{
    if (edit)
        edit->setCurrentFrame(frame);
}

void MoviePlayerHost::requestVideo(int32_t frame, VideoDone done)
{
    // Handed over: the frame's read-back and its turn into the screen's picture run while the
    // frame thread draws the next frame.
    video.requestTask(
        kPlaybackTask, frame,
        [done = std::move(done)](int32_t f, Media::RenderBuffer& target, Anchor::AnchorList&) {
            const uint64_t drawing = RenderVideoWorker::deliveredDrawing();
            done(f, [&target, drawing](Media::FrameImage& image) { image.update(target, drawing); });
        },
        RenderVideoWorker::Delivery::kHandedOver);
}

// Frames drawn and still waiting for their hand-over count as asked for, not yet delivered.
size_t MoviePlayerHost::queuedVideo()
{
    return video.frameWorker().queuedTasks() + video.handOverWorker().queuedTasks();
}

void MoviePlayerHost::dropVideo()
{
    video.frameWorker().removeTasks(kPlaybackTask);
    video.handOverWorker().removeTasks(kPlaybackTask);
    video.forgetStillPicture();
    Media::FrameImage::forgetShared();
    // The frame being rendered is cut short: its remaining objects are not drawn.
    video.playbackFrame = INT32_MAX;
}

void MoviePlayerHost::waitForRenders()
{
    video.frameWorker().waitAll();
    video.handOverWorker().waitAll();
    audio.frameWorker().waitAll();
}

void MoviePlayerHost::setPlaybackFrame(int32_t frame) { video.playbackFrame = frame; }

std::shared_ptr<Media::FrameImage> MoviePlayerHost::makeFrameImage()
{
    auto* resources = Resource::ResourceService::get();
    if (!resources)
        return nullptr;
    return std::make_shared<Media::FrameImage>(resources->imageShaderAtUse(kCopyShader));
}

void MoviePlayerHost::preparePictures(int32_t frames)
{
    const Edit::SceneRef scene = currentScene();
    if (!scene)
        return;
    const auto counts = Media::FrameImage::pictureCounts();
    madeForPlayback = counts.madeForPlayback;
    madeForFrames = counts.madeForFrames;
    const size_t count = Media::FrameImage::preparePictures(
        scene->width, scene->height, size_t(std::max(frames, 0)) + kPicturesBeyondQueue);
    System::Log::info("Render::MoviePlayerHost::preparePictures", "making %zu frame pictures of %dx%d for the playback",
        count, scene->width, scene->height);
    // The targets too: each new one is 8 bytes a pixel of fresh memory, which the first
    // frames otherwise fault in while they draw.
    if (targets.joinable())
        targets.join();
    auto& direct3D = Media::Direct3DService::Get();
    const auto width = uint32_t(std::max(scene->width, 0)), height = uint32_t(std::max(scene->height, 0));
    try {
        targets = std::thread([width, height, format = direct3D.PixelFormat, samples = direct3D.sampleDesc.Count] {
            try {
                Platform::preparePooledImages(width, height, format, true, samples, kTargetsInFlight);
                System::Log::info("Render::MoviePlayerHost::preparePictures", "%u render targets of %ux%u ready",
                    kTargetsInFlight, width, height);
            } catch (const std::exception& e) {
                System::Log::warn("Render::MoviePlayerHost::preparePictures", "render targets not made: %s", e.what());
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: the frames make their targets as before.
    }
}

void MoviePlayerHost::releasePictures()
{
    Media::FrameImage::releasePictures();
    const auto counts = Media::FrameImage::pictureCounts();
    System::Log::info("Render::MoviePlayerHost::releasePictures",
        "frame pictures of the playback: %llu made ahead of its frames, %llu made by frames that found none, %zu "
        "kept",
        static_cast<unsigned long long>(counts.madeForPlayback - madeForPlayback),
        static_cast<unsigned long long>(counts.madeForFrames - madeForFrames), Media::FrameImage::sparePictures());
}

void MoviePlayerHost::requestAudio(int32_t frame, AudioDone done)
{
    audio.requestTask(kPlaybackTask, frame,
        [done = std::move(done)](int32_t f, Media::AudioBuffer& buffer) { done(f, buffer); });
}

size_t MoviePlayerHost::queuedAudio() { return audio.frameWorker().queuedTasks(); }

void MoviePlayerHost::dropAudio() { audio.frameWorker().removeTasks(kPlaybackTask); }

void MoviePlayerHost::prepareVoice(uint32_t sampleRate, int32_t volume)
{
    if (!voice)
        return;
    voice->createPlayer(sampleRate);
    voice->setVolume(volume);
}

void MoviePlayerHost::setVolume(int32_t volume)
{
    if (voice)
        voice->setVolume(volume);
}

bool MoviePlayerHost::hasVoice() { return voice && voice->hasPlayer(); }

void MoviePlayerHost::startVoice()
{
    if (voice)
        voice->play();
}

void MoviePlayerHost::stopVoice()
{
    if (voice)
        voice->stop();
}

void MoviePlayerHost::flushVoice()
{
    if (voice)
        voice->clearBuffer();
}

void MoviePlayerHost::reclaimVoice()
{
    if (voice)
        voice->reclaim();
}

size_t MoviePlayerHost::voiceBlocks() { return voice ? voice->getVoiceQueued() : 0; }

uint64_t MoviePlayerHost::voiceBytes() { return voice ? voice->getQueuedBytes() : 0; }

void MoviePlayerHost::submitVoice(std::unique_ptr<System::AlignedBuffer> block)
{
    if (voice)
        voice->submitBuffer(std::move(block));
}

void MoviePlayerHost::armTimer(uint32_t periodMs, std::function<void()> tick)
{
    if (!window)
        return;
    if (!timer)
        timer = std::make_unique<Sync::Timer>();
    timer->setInterval(periodMs);
    window->addWaitHandle(timer->handle(), std::move(tick));
    timerWatched = true;
}

void MoviePlayerHost::disarmTimer()
{
    if (!timer)
        return;
    if (timerWatched && window)
        window->removeWaitHandle(timer->handle());
    timerWatched = false;
    timer->clear();
}

} // namespace Render
