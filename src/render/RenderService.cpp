#include "render/RenderService.h"

#include "render/RenderAudioWorker.h"
#include "render/RenderVideoWorker.h"

namespace Render {

RenderService::RenderService()
    : video(std::make_unique<RenderVideoWorker>()), audio(std::make_unique<RenderAudioWorker>())
{
}

RenderService::~RenderService()
{
    stop();
    audio.reset();
    video.reset();
}

void RenderService::stop()
{
    video->frameWorker().stop();
    video->objectWorker().stop();
    audio->frameWorker().stop();
    audio->objectWorker().stop();
}

} // namespace Render
