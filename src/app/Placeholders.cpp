/*
 * Gives the render service its four worker threads, which live as long as the service and are
 * stopped one after another by stop(), the video pair before the audio pair.
 */
#include "app/Placeholders.h"

#include "system/EventService.h"
#include "system/WorkerThread.h"
#include "window/WindowService.h"

namespace Render {
// The four render threads exist already, so shutdown stops them in their real order.
struct RenderService::Workers {
    Worker::WorkerThread video{"RenderVideoWorker"};
    Worker::WorkerThread objectVideo{"RenderObjectWorkerVideo"};
    Worker::WorkerThread audio{"RenderAudioWorker"};
    Worker::WorkerThread objectAudio{"RenderObjectWorkerAudio"};
    Workers()
    {
        objectVideo.semaphore().setMax(8);
        objectAudio.semaphore().setMax(10);
    }
};

RenderService::RenderService() : workers(std::make_unique<Workers>()) {}
// Defined below Workers, since destroying the owned object needs its complete type.
RenderService::~RenderService() = default;

void RenderService::stop()
{
    workers->video.stop();
    workers->objectVideo.stop();
    workers->audio.stop();
    workers->objectAudio.stop();
}
} // namespace Render
