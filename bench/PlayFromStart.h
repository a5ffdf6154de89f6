#pragma once
// What the playback benches share: the real program's player started at frame 0 of the
// current scene, and its statistics handed on (on the main thread) once it has stopped.
#include <functional>
#include <memory>

#include "edit/EditService.h"
#include "platform/ui/MainThread.h"
#include "render/MoviePlayer.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/EventService.h"

namespace PlayFromStart {

// owner keys the listener; done runs once, after playback has stopped. Play is pressed once
// the preview has drawn frame 0, as a person presses it with the frame on the screen (and as
// the render tool's playback does): the preview's render of the frame the cursor moved to is
// not counted against the playback's third of a second of read-ahead.
inline void play(const void* owner, std::function<void(const Render::MoviePlayer::Statistics&)> done)
{
    auto* events = Event::EventService::get();
    events->addListener<Event::kPlaybackChanged>(owner, [owner, done = std::move(done)](bool playing) {
        if (!playing)
            Platform::postToMainThread([owner, done] {
                Event::EventService::get()->removeListeners(owner);
                done(Render::RenderService::get()->moviePlayer().getStatistics());
            });
    });
    Edit::EditService::get()->setCurrentFrame(0);
    // Queued behind the preview's render of frame 0: once it has run, that frame is drawn.
    struct Press {
        ~Press()
        {
            Platform::postToMainThread([] { Render::RenderService::get()->moviePlayer().play(false); });
        }
    };
    Render::RenderService::get()->videoWorker().requestTask(Render::kOneOffTask, 0,
        [press = std::make_shared<Press>()](int32_t, Media::RenderBuffer&, Anchor::AnchorList&) {});
}

} // namespace PlayFromStart
