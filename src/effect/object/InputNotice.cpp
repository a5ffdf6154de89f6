/*
 * Passes a refused file's path on to the event system.
 */
#include "effect/object/InputNotice.h"

#include "system/EventPost.h"

namespace Effect::InputNotice {

void postUnsupportedFile(const std::u16string& path) { Event::postUnsupportedFile(path); }

} // namespace Effect::InputNotice
