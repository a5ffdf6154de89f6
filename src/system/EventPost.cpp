#include "system/EventPost.h"

#include "system/Log.h"

namespace Event {

// Stand-in until the event service owns the main window's command queue.
bool postException(int /*command*/, const std::exception& /*e*/)
{
    System::Log::warn("Event::postException", "event command post failed.");
    return false;
}

} // namespace Event
