#pragma once
// The start-up object of the render engine, reached through its service pointer: the video
// and audio render workers and the movie player that plays through them.
#include <memory>

#include "system/Service.h"

namespace Render {

class RenderVideoWorker;
class RenderAudioWorker;
class MoviePlayer;
class MoviePlayerHost;

class RenderService : public System::Service<RenderService> {
public:
    // Makes the video worker (which needs the settings' required values and the GPU), the
    // audio worker, then the player.
    RenderService();
    ~RenderService();
    RenderService(const RenderService&) = delete;
    RenderService& operator=(const RenderService&) = delete;

    // Stops the render threads in their order: video frame, video objects, audio frame,
    // audio objects. Queued tasks are dropped; later calls do nothing.
    void stop();

    RenderVideoWorker& videoWorker() { return *video; }
    RenderAudioWorker& audioWorker() { return *audio; }
    MoviePlayer& moviePlayer() { return *player; }

private:
    std::unique_ptr<RenderVideoWorker> video;
    std::unique_ptr<RenderAudioWorker> audio;
    std::unique_ptr<MoviePlayerHost> playerHost;
    std::unique_ptr<MoviePlayer> player;
};

} // namespace Render
