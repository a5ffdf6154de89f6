#pragma once
// A request to an effect: an item changed, a file was dropped on its object, the object
// was split or resized, a track was chosen, or the media information is wanted.
#include <cstdint>
#include <memory>

namespace Edit {
class Object;
struct UpdateSection; // the edit service's open transaction
}

namespace Effect {

class EffectBase;

struct EffectRequest {
    enum Code : int32_t {
        kItemChanged = 1,
        kSetFile = 2,
        kMadeFromObject = 3,
        kStartMoved = 4,
        kEndMoved = 5,
        kSetTrack = 6,
        kMediaInformation = 100,
    };
    int32_t code = 0;
    Edit::UpdateSection* edit = nullptr;
    Edit::Object* object = nullptr;
    std::shared_ptr<EffectBase> effect;
    // By code: the changed item (1), the wide path (2), the source object (3), the old
    // start (4) or end (5) frame, the track (6).
    intptr_t argument = 0;
};

} // namespace Effect
