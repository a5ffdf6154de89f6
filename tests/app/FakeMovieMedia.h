#pragma once
// A movie input whose media is set as if read from a 30 fps file of ten frames, without a
// file: the settings rows that depend on the media (frame display, the YUV icon) then show.
#include "cache/CacheService.h"
#include "effect/object/MovieLoad.h"

namespace TestSupport {

template <class Object>
Effect::MovieLoad& fakeMovieMedia(const Object& object, bool yuy2)
{
    auto& m = dynamic_cast<Effect::MovieLoad&>(*object->effects.front());
    m.mediaLength = 10;
    m.frameRate = 30;
    m.hasVideo = true;
    m.isYUY2 = yuy2;
    m.isYC48 = false;
    m.infoGeneration = Cache::CacheService::getMediaGeneration();
    return m;
}

} // namespace TestSupport
