/*
 * Builds the two render workers and the player that runs on them, and takes them down in reverse
 * dependency order, since the player's host holds references to both workers.
 */
#include "render/RenderService.h"

#include "render/MoviePlayer.h"
#include "render/MoviePlayerHost.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderVideoWorker.h"

namespace Render {

RenderService::RenderService()
    : video(std::make_unique<RenderVideoWorker>()), audio(std::make_unique<RenderAudioWorker>()),
      playerHost(std::make_unique<MoviePlayerHost>(*video, *audio)),
      player(std::make_unique<MoviePlayer>(*playerHost))
{
}

RenderService::~RenderService()
{
    player.reset();
    playerHost.reset();
    // The player is already gone here, so this stops only the worker threads.
    stop();
    audio.reset();
    video.reset();
}

void RenderService::stop()
{
    // Playback needs the workers it drains.
    if (player)
        player->stop(false);
    video->frameWorker().stop();
    video->objectWorker().stop();
    audio->frameWorker().stop();
    audio->objectWorker().stop();
}

} // namespace Render
