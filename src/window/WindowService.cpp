#include "window/WindowService.h"

#include "platform/ui/Application.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/WaitHandles.h"
#include "system/ProcessState.h"
#include "window/MainFooter.h"

namespace Window {

WindowService::WindowService()
    : configSaver(config, System::Config::userDocument())
{
    config.load(System::Config::userDocument());

    Platform::MainWindow::Handlers handlers;
    handlers.closeRequested = [this] { return !closeGuard || closeGuard(); };
    handlers.placementChanged = [this](const Platform::MainWindow::Geometry& g) {
        // A maximised window keeps its normal placement underneath.
        zoom = g.maximized ? 1 : 0;
        if (!g.maximized) {
            x = g.x;
            y = g.y;
            w = g.width;
            h = g.height;
        }
    };
    // The window is gone: the loop ends.
    handlers.destroyed = [] { Platform::quitLoop(); };

    Platform::MainWindow::Geometry geometry{x, y, w, h, zoom != 0};
    window = std::make_unique<Platform::MainWindow>(windowTitle, geometry, std::move(handlers));
    waitHandles = std::make_unique<Platform::WaitHandles>();
    mainFooter = std::make_unique<MainFooter>(*window);
    // Other threads reach the main thread through the main window from now on.
    Platform::openMainThreadQueue();
    eventService->setCommandHandler(Event::kUpdateLayout, [this](Event::EventCommand&) { updateLayout(); });
    window->show();
}

WindowService::~WindowService()
{
    if (eventService)
        eventService->setCommandHandler(Event::kUpdateLayout, nullptr);
    Platform::closeMainThreadQueue();
    // After a crash or for a restart the window is left to the end of the process.
    if (!System::recoveryInProgress && !System::restartRequested)
        window->destroy();
    waitHandles.reset();
    mainFooter.reset();
    window.reset();
}

void WindowService::processMessage() { Platform::runLoop(); }

void WindowService::addWaitHandle(int fd, std::function<void()> callback) { waitHandles->add(fd, std::move(callback)); }

void WindowService::removeWaitHandle(int fd) { waitHandles->remove(fd); }

WindowService::DisabledWindows WindowService::disableWindows()
{
    if (stopPlayback)
        stopPlayback();
    DisabledWindows record;
    record.mainWasEnabled = window->isEnabled();
    if (record.mainWasEnabled)
        window->setEnabled(false);
    return record;
}

void WindowService::enableWindows(const DisabledWindows& record)
{
    if (record.mainWasEnabled) {
        window->setEnabled(true);
        window->bringToFront();
    }
}

void WindowService::updateLayout() { window->repaint(); }

void WindowService::close() { window->requestClose(); }

} // namespace Window
