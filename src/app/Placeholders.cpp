#include "app/Placeholders.h"

#include "system/EventService.h"
#include "window/WindowService.h"

namespace Undo {
UndoService::UndoService() : configSaver(config, System::Config::userDocument())
{
    config.load(System::Config::userDocument());
}
} // namespace Undo

namespace Edit {
EditService::EditService()
{
    // Nothing to ask yet: with no project there is nothing to lose.
    if (auto* window = Window::WindowService::get())
        window->setCloseGuard([] { return true; });
}

EditService::~EditService()
{
    if (auto* window = Window::WindowService::get())
        window->setCloseGuard(nullptr);
    if (auto* events = Event::EventService::get())
        events->removeListeners(this);
}
} // namespace Edit

namespace Render {
struct RenderService::Workers {};

RenderService::RenderService() : workers(std::make_unique<Workers>()) {}
RenderService::~RenderService() = default;
void RenderService::stop() {}
} // namespace Render
