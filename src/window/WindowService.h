#pragma once
// The spine of the user interface: the main window with its back buffer and style brushes,
// the registry of panes and their docking layout, the splitters between docked panes (the
// service is itself the windowless object under every gap), the footer, the main loop with
// its wait handles, the input lock of a running export and the modal guard that disables
// every program window.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/InputMessage.h"
#include "system/Config.h"
#include "system/EventService.h"
#include "system/Service.h"
#include "window/RenderTargetWindow.h"
#include "window/WindowMouse.h"

namespace Platform {
class TopWindow;
class WaitHandles;
} // namespace Platform

namespace Window {

class MainFooter;
class WindowClient;

struct Bounds {
    double left = 0, top = 0, right = 0, bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
};

class WindowService : public System::Service<WindowService>,
                      public Media::RenderTargetWindow,
                      public WindowMouse,
                      public Event::EventInstance {
public:
    struct WindowClientReference {
        std::u16string title;
        int32_t number = 0;
        WindowClient* client = nullptr;
    };
    // Which windows were enabled before a modal guard disabled them.
    struct DisabledWindows {
        std::vector<std::pair<Platform::TopWindow*, bool>> windows;
    };

    WindowService();
    ~WindowService() override;

    // The main loop; returns when the main window is gone. Rethrows an exception that a
    // handler or callback raised inside the loop.
    void processMessage();

    // fd: an eventfd or timerfd. The first callback registered for a handle stays.
    void addWaitHandle(int fd, std::function<void()> callback);
    void removeWaitHandle(int fd);

    DisabledWindows disableWindows();
    void enableWindows(const DisabledWindows& record);

    // The close command, as the window's close button gives it.
    void close();
    // Asked before the main window closes (the edit service: may the project be discarded?).
    void setCloseGuard(std::function<bool()> guard) { closeGuard = std::move(guard); }
    // Stops preview playback before modal work (the player sets it).
    void setStopPlayback(std::function<void()> stop) { stopPlayback = std::move(stop); }

    // While an export runs: input off, and the export's hook sees input first.
    void setInputEnabled(bool enabled, std::function<bool(Platform::TopWindow*, const Platform::InputMessage&)> hook);
    bool inputEnabled() const { return inputOn; }
    // The input of every program window goes through here.
    static bool commonInput(Platform::TopWindow* window, const Platform::InputMessage& message);

    MainFooter& footer() { return *mainFooter; }
    Platform::TopWindow* mainWindowHandle() const { return mainWindow.get(); }
    const std::u16string& title() const { return windowTitle; }
    // The main window's caption; a text equal to the present one changes nothing.
    void setTitle(const std::u16string& text);

    // Pane registry and docking.
    void registerClient(WindowClient* client);
    void unregisterClient(WindowClient* client);
    WindowClient* findClient(const std::u16string& title) const;
    // Registered windows in the order of their numbers.
    std::vector<const WindowClientReference*> registeredClients() const;
    void showClient(WindowClient* client);
    void toggleClient(WindowClient* client);
    void dockClient(WindowClient* client);
    void hideGroupedClients(WindowClient* client);
    void setGroup(WindowClient* client, bool on);
    void updateLayout();
    void resize(int32_t width, int32_t height);
    // resize with the main window's current client size.
    void resizeToClient();
    void layoutClients();
    void normalizeLayout();
    std::vector<WindowClient*> clientsInArea(int32_t area) const;
    std::vector<WindowClient*> sortedClientsInArea(int32_t area) const;
    Bounds areaBounds(const std::function<bool(WindowClient*)>& filter) const;

    // Drawing.
    void paint();
    void drawEmptyBackground();
    void drawFooter();
    void drawSeparators();

    // Splitters.
    bool findSplitter(int32_t x, int32_t y);
    bool collectSplitLine();
    void moveSplitter(int32_t dx, int32_t dy);
    const std::vector<WindowClient*>& splitSet() const { return split; }
    bool splitHorizontal() const { return splitIsHorizontal; }

    void onMouseMove(int32_t x, int32_t y) override;
    void onLButtonDown(int32_t x, int32_t y) override;
    void onMouseDrag(int32_t dx, int32_t dy) override;
    void onRelease() override;

    std::vector<WindowClient*> dockedClients;
    int32_t layoutWidth = 0, layoutHeight = 0;
    int32_t separatorSize = 5, footerHeight = 24;

private:
    void layoutArea(int32_t area, Bounds& box);
    void distributeArea(std::vector<WindowClient*> clients, const Bounds& target, int32_t area);
    bool pairSplitter(WindowClient* a, WindowClient* b);
    bool closeEnd(int end);
    WindowClient* findNextOnLine(WindowClient* from, bool beforeLine, int end) const;
    void swapAcrossSplitter(bool backward);
    Rect pixelRect(const WindowClient* client) const;
    bool procInput(const Platform::InputMessage& message);

    int32_t placeX = 0, placeY = 0, placeW = 1280, placeH = 720, zoom = 0;
    System::Config::Section config{"Window"};
    System::Config::Int configX{config, "x", &placeX, 0};
    System::Config::Int configY{config, "y", &placeY, 0};
    System::Config::Int configW{config, "w", &placeW, 1280, 1, kMaxWindowSide};
    System::Config::Int configH{config, "h", &placeH, 720, 1, kMaxWindowSide};
    System::Config::Int configZoom{config, "zoom", &zoom, 0};
    System::Config::SectionSaver configSaver;

    std::u16string windowTitle = u"Tarvok Plenar2";
    Rect clientArea;
    std::unordered_map<std::u16string, WindowClientReference> clientRegistry;
    int32_t registrationCount = 0;
    std::unique_ptr<Platform::TopWindow> mainWindow;
    std::unique_ptr<MainFooter> mainFooter;
    std::unique_ptr<Platform::WaitHandles> waitHandles;
    std::function<bool()> closeGuard;
    std::function<void()> stopPlayback;
    bool inputOn = true;
    std::function<bool(Platform::TopWindow*, const Platform::InputMessage&)> inputHook;

    // Splitter state: element 0 before the line, element 1 after it, then the clients
    // found along it; per client the moving edge and the opposite edge (0 left, 1 top,
    // 2 right, 3 bottom).
    std::vector<WindowClient*> split;
    std::vector<std::pair<int, int>> splitEdges;
    bool splitIsHorizontal = false;
    double splitPosition = 0;
};

} // namespace Window
