#pragma once
// The start-up object of the render engine, reached through its service pointer: the video
// and audio render workers (the movie player joins them when it is built).
#include <memory>

#include "system/Service.h"

namespace Render {

class RenderVideoWorker;
class RenderAudioWorker;

class RenderService : public System::Service<RenderService> {
public:
    // Makes the video worker (which needs the settings' required values and the GPU), then
    // the audio worker.
    RenderService();
    ~RenderService();
    RenderService(const RenderService&) = delete;
    RenderService& operator=(const RenderService&) = delete;

    // Stops the render threads in their order: video frame, video objects, audio frame,
    // audio objects. Queued tasks are dropped; later calls do nothing.
    void stop();

    RenderVideoWorker& videoWorker() { return *video; }
    RenderAudioWorker& audioWorker() { return *audio; }

private:
    std::unique_ptr<RenderVideoWorker> video;
    std::unique_ptr<RenderAudioWorker> audio;
};

} // namespace Render
