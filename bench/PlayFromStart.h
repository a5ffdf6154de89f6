#pragma once
// What the playback benches share: the real program's player started at frame 0 of the
// current scene, and its statistics handed on (on the main thread) once it has stopped.
#include <functional>

#include "edit/EditService.h"
#include "platform/ui/MainThread.h"
#include "render/MoviePlayer.h"
#include "render/RenderService.h"
#include "system/EventService.h"

namespace PlayFromStart {

// owner keys the listener; done runs once, after playback has stopped.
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
    Render::RenderService::get()->moviePlayer().play(false);
}

} // namespace PlayFromStart
