#include "app/Startup.h"
#include "edit/EditService.h"
#include "edit/RecoverySnapshot.h"
#include "platform/gpu/GpuDriverLoading.h"
#include "platform/os/LargePages.h"
#include "platform/os/LogHook.h"
#include "platform/os/TerminationSignals.h"
#include "platform/ui/Application.h"
#include "system/Log.h"
#include "undo/UndoService.h"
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

// Unsaved edits, when the system ends the program, become the recovery copy the next start
// offers.
void keepUnsavedWork()
{
    auto* edit = Edit::EditService::get();
    auto* undo = edit ? edit->getUndoService() : nullptr;
    if (undo && undo->isModified())
        edit->saveProject(Edit::RecoverySnapshot::kRecoveryPath, true);
}

// A signal asks the program to end: in automation mode the main window closes as the close
// command closes it (its questions take their default answers); otherwise the program ends
// as File > Exit ends it, but asks nothing. Before the window exists the loop ends as soon
// as it starts.
void endOnRequest()
{
    System::Log::info("App::runApplication", "end requested by a signal.");
    auto* window = Window::WindowService::get();
    if (!window) {
        Platform::quitLoop();
        return;
    }
    if (!Platform::Application::automationMode()) {
        keepUnsavedWork();
        window->setCloseGuard({});
    }
    window->close();
}

// The main thread did not come back to take the request, or its shutdown waits for a
// worker that does not end. Its marker stays, so the next start recovers the project from
// the last snapshot; the log says why.
void reportStuck(bool shuttingDown)
{
    if (shuttingDown)
        System::Log::error("App::runApplication", "the shutdown does not end (a worker is stuck): the program ends without it.");
    else
        System::Log::error("App::runApplication", "the main thread does not answer: the program ends without it.");
}

// A loaded machine ends slowly: the shutdown is let finish, and the log says why it took long.
void reportSlowShutdown(long long watchedMs)
{
    System::Log::warn("App::runApplication", "the shutdown is slow but moving (%lld ms since the end was asked): it goes on.",
        watchedMs);
}

} // namespace

int runApplication(int argc, char** argv, const std::function<void()>& afterStartup)
{
    Platform::LargePages::useLargePagesForHeap();
    // The drivers load while the application, the settings and the fonts are made.
    Platform::startGpuDriverLoading();
    Platform::Application application(argc, argv);
    Platform::setLogHook([](int level, const char* source, const std::string& text) {
        System::Log::write(levelRecord(level), source, text);
    });
    Platform::installTerminationHandler({endOnRequest, reportStuck, reportSlowShutdown});
    const int code = runProgram(afterStartup);
    Platform::endGpuDriverLoading();
    Platform::removeTerminationHandler();
    // The program is ending already: a late signal (a driver closing a run that just closed
    // itself) must not cut the teardown short and look like a crash.
    std::signal(SIGTERM, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGINT, SIG_IGN);
    return code;
}

} // namespace App
