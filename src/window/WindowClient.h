#pragma once
// A pane of the program: a windowless object with a title, a rectangle and a placement kept
// in its own section of tarvok2.ini. It is docked in the main window (its edges fractions
// of the layout area, in one of five areas) or floats in a window of its own, and it may
// be hidden or grouped into tabs with the other members of its area.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/RenderTarget.h"
#include "platform/ui/PopupMenu.h"
#include "system/Config.h"
#include "system/StartupTables.h"
#include "window/WindowControl.h"
#include "window/WindowMouse.h"

namespace Media {
class RenderTargetWindow;
}

namespace Window {

class ControlContainer;
class WindowFloating;
class WindowService;
namespace WindowGroupTab {
class Control;
}

using MenuEntry = Platform::PopupEntry;

class WindowClient : public WindowMouse {
public:
    enum Area : int32_t { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3, kCentre = 4 };
    // 0: fixed in the main window; 1: may float; 2: may float, in a window without caption.
    enum Flags : int32_t { kDockOnly = 0, kDetachable = 1, kDetachableFrameless = 2 };
    // A pane's first placement: its rectangle in fractions of the main window's client
    // area, its dock group and whether it shows at the first start.
    using LayoutDefault = System::StartupTables::PanePlacement;
    static constexpr int32_t kHiddenPosition = 65536;

    // sectionName: "Window." + the pane's name. A name that could break the settings file
    // (CR, LF, "]") is refused with a warning: the placement is then not kept.
    WindowClient(const std::u16string& title, const std::string& sectionName, const LayoutDefault& record,
        int32_t flags);
    ~WindowClient() override;

    virtual void draw() = 0;
    virtual void resize() {}
    virtual void addWindowMenu(std::vector<MenuEntry>& menu);
    virtual std::u16string getTitle() const;
    virtual std::u16string getTabTitle() const { return getTitle(); }
    virtual void setVisible(bool visible);
    // Destroys the pane and builds it again (its constructor docks or floats it).
    virtual void recreateInstance() = 0;

    // The window menu at the pointer.
    void onContextMenu(int32_t x, int32_t y) override;

    void updateRect(bool force);
    void updateGroupTab(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom);
    void setArea(int32_t area);
    void setFloating(bool on);
    void moveToFirst();
    void moveUp();
    void moveDown();
    void moveToLast();
    void moveToEdge(bool first);
    void addAreaMenu(std::vector<MenuEntry>& menu);
    void addMoveMenu(std::vector<MenuEntry>& menu);
    void addDockMenu(std::vector<MenuEntry>& menu);

    bool isHidden() const { return hide != 0; }
    bool isFloating() const { return floatingWindow != nullptr; }
    bool isGrouped() const { return group != 0; }
    const std::u16string& title() const { return titleText; }
    const std::string& sectionName() const { return section; }
    int32_t tabHeight() const;
    WindowFloating* floating() const { return floatingWindow.get(); }
    WindowGroupTab::Control* groupTab() const { return tabControl.get(); }
    ControlContainer* groupTabContainer() const { return tabContainer.get(); }
    // The drawing state of the window that shows the client.
    Media::RenderTargetWindow* windowTarget() const;
    // The docked pixel rectangle from the fractions (also for hidden clients).
    Rect dockedPixelRect() const;
    void swapFractions(WindowClient& other);

    WindowService* service;
    Rect clientRect;
    int32_t flags;

    float left = 0, top = 0, right = 1, bottom = 1;
    int32_t area = 0, hide = 0, group = 0, floatingKey = 0;
    int32_t x = 0, y = 0, w = 0, h = 0, zoom = 0;

private:
    void deleteGroupTab();

    std::u16string titleText;
    std::string section;
    std::unique_ptr<WindowFloating> floatingWindow;
    std::unique_ptr<ControlContainer> tabContainer;
    std::unique_ptr<WindowGroupTab::Control> tabControl;

    System::Config::Section config{nullptr};
    // The first six take their defaults from the pane's record.
    System::Config::Float configLeft;
    System::Config::Float configTop;
    System::Config::Float configRight;
    System::Config::Float configBottom;
    System::Config::Int configArea;
    System::Config::Int configHide;
    System::Config::Int configGroup{config, "group", &group, 0};
    System::Config::Int configFloating{config, "floating", &floatingKey, 0};
    System::Config::Int configX{config, "x", &x, 0};
    System::Config::Int configY{config, "y", &y, 0};
    System::Config::Int configW{config, "w", &w, 0, 0, kMaxWindowSide};
    System::Config::Int configH{config, "h", &h, 0, 0, kMaxWindowSide};
    System::Config::Int configZoom{config, "zoom", &zoom, 0};
    std::unique_ptr<System::Config::SectionSaver> saver;
};

// A pane that draws into its window's back buffer with the window's style brushes.
class WindowClientRenderTarget : public WindowClient, public Media::RenderTarget {
public:
    WindowClientRenderTarget(const std::u16string& title, const std::string& sectionName,
        const LayoutDefault& record, int32_t flags);
    const Platform::Brush& brush(size_t index);
    // A pictogram of the window's icon table (the pane's title icon, its buttons).
    const Platform::Canvas& icon(size_t index);
    // Draws the pane's controls in order into its client area, `background` first in the same
    // drawing scope; false, drawing nothing, while the pane is hidden or has no area.
    bool drawPane(ControlContainer& controls, const std::function<void()>& background = {});
};

} // namespace Window
