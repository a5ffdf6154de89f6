#include "app/Startup.h"
#include "platform/os/LogHook.h"
#include "platform/os/TerminationSignals.h"
#include "platform/ui/Application.h"
#include "system/Log.h"
#include "window/WindowService.h"

#include <csignal>

namespace App {

namespace {

const System::Log::Type& levelRecord(int level)
{
    switch (level) {
    case 1: return System::Log::VERBOSE;
    case 3: return System::Log::WARN;
    case 4: return System::Log::ERROR;
    default: return System::Log::INFO;
    }
}

} // namespace

int runApplication(int argc, char** argv, const std::function<void()>& afterStartup)
{
    Platform::Application application(argc, argv);
    Platform::setLogHook([](int level, const char* source, const std::string& text) {
        System::Log::write(levelRecord(level), source, text);
    });
    if (Platform::Application::automationMode()) {
        // A signal closes the main window as the close command does, so shutdown runs
        // in full; before the window exists it ends the loop as soon as it starts.
        Platform::installTerminationHandler([] {
            if (auto* window = Window::WindowService::get())
                window->close();
            else
                Platform::quitLoop();
        });
    }
    const int code = runProgram(afterStartup);
    Platform::removeTerminationHandler();
    if (Platform::Application::automationMode()) {
        // The program is ending already: a late signal (a driver closing a run that just
        // closed itself) must not cut the teardown short and look like a crash.
        std::signal(SIGTERM, SIG_IGN);
        std::signal(SIGINT, SIG_IGN);
    }
    return code;
}

} // namespace App
