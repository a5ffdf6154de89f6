#pragma once
// The spine of the user interface: the main window, its footer, the main loop with its
// wait handles, and the modal guard that disables the program's windows.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "system/Config.h"
#include "system/EventService.h"
#include "system/Service.h"

namespace Platform {
class MainWindow;
class WaitHandles;
} // namespace Platform

namespace Window {

class MainFooter;

class WindowService : public System::Service<WindowService>, public Event::EventInstance {
public:
    // Which windows were enabled before a modal guard disabled them.
    struct DisabledWindows {
        bool mainWasEnabled = false;
    };

    WindowService();
    ~WindowService();

    // The main loop; returns when the main window is gone. Rethrows an exception that a
    // handler or callback raised inside the loop.
    void processMessage();

    // fd: an eventfd or timerfd. The first callback registered for a handle stays.
    void addWaitHandle(int fd, std::function<void()> callback);
    void removeWaitHandle(int fd);

    DisabledWindows disableWindows();
    void enableWindows(const DisabledWindows& record);

    // Lays the docked clients out and shows or hides the floating ones.
    void updateLayout();

    // The close command, as the window's close button gives it.
    void close();

    // Asked before the main window closes (the edit service: may the project be discarded?).
    void setCloseGuard(std::function<bool()> guard) { closeGuard = std::move(guard); }
    // Stops preview playback before modal work (the player sets it).
    void setStopPlayback(std::function<void()> stop) { stopPlayback = std::move(stop); }

    MainFooter& footer() { return *mainFooter; }
    Platform::MainWindow& mainWindow() { return *window; }
    const std::u16string& title() const { return windowTitle; }

private:
    int32_t x = 0, y = 0, w = 1280, h = 720, zoom = 0;
    System::Config::Section config{"Window"};
    System::Config::Int configX{config, "x", &x, 0};
    System::Config::Int configY{config, "y", &y, 0};
    System::Config::Int configW{config, "w", &w, 1280};
    System::Config::Int configH{config, "h", &h, 720};
    System::Config::Int configZoom{config, "zoom", &zoom, 0};
    System::Config::SectionSaver configSaver;

    std::u16string windowTitle = u"Tarvok Plenar2";
    std::unique_ptr<Platform::MainWindow> window;
    std::unique_ptr<MainFooter> mainFooter;
    std::unique_ptr<Platform::WaitHandles> waitHandles;
    std::function<bool()> closeGuard;
    std::function<void()> stopPlayback;
};

} // namespace Window
