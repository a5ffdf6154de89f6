/*
 * Starts and stops the services a window test needs, and fills the windows with panes that can be
 * recognised by colour. Session owns both: it creates the services in order of dependency, add()
 * makes a TestPane from a PaneSpec and remembers the spec, and a request to recreate a pane comes
 * back through a static hook to rebuild(). Tests then compare back buffer pixels with paneColor()
 * by way of sameColor(). Since the hook and the counter are static, one Session should live at a
 * time.
 */
#pragma once
// A window session as the program builds it: settings (installation files of the build, a
// data folder of the test's own), event service, input dispatcher and window service, and
// test panes with the program's default placements. Panes fill their rectangle with one
// colour, so the back buffer shows where each one landed.
#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ui/MainThread.h"
#include "platform/ui/TopWindow.h"
#include "system/Config.h"
#include "system/EventService.h"
#include "system/SettingService.h"
#include "system/SettingsTempFolder.h"
#include "window/MainFooter.h"
#include "window/WindowClient.h"
#include "window/WindowFloating.h"
#include "window/WindowGroupTab.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

namespace WindowTest {

// Red moves 40 steps per index and wraps at 256: index 3 gives 150, index 6 gives 270 - 256 = 14.
// Indices 0 to 10 all get different reds, further apart than sameColor() tolerates. Blue stays
// within range up to index 12.
inline Platform::DrawColor paneColor(int index)
{
    return {static_cast<float>((index * 40 + 30) % 256) / 255.0f, 0.5f, static_cast<float>(index * 20) / 255.0f, 1.0f};
}

class TestPane : public Window::WindowClientRenderTarget {
public:
    TestPane(const std::u16string& title, const std::string& section, const LayoutDefault& record, int32_t flags,
        int colorIndex)
        : WindowClientRenderTarget(title, section, record, flags), colorIndex(colorIndex)
    {
    }
    void draw() override
    {
        // A hidden or empty pane returns before the counter, so draws counts real fills and not
        // calls.
        if (isHidden() || clientRect.width <= 0 || clientRect.height <= 0)
            return;
        // The scope takes the pane's corners in window coordinates, while the fill below starts at
        // 0, 0 relative to the pane.
        DrawScope scope(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
            clientRect.y + clientRect.height, true);
        fillRectangle(0, 0, clientRect.width, clientRect.height, Platform::Brush::solid(paneColor(colorIndex)));
        ++draws;
    }
    void recreateInstance() override
    {
        ++recreations;
        // The hook may destroy this very object, as Session::rebuild() does, so no member may be
        // touched after the call.
        if (recreate)
            recreate(this);
    }
    int colorIndex;
    int draws = 0;
    // Static, because a count kept in the pane would be lost with the instance that is replaced.
    static inline int recreations = 0;
    static inline std::function<void(TestPane*)> recreate;
};

// Title and section are bare pointers that copies of the spec share, so they must point to text
// that outlives them, such as literals.
struct PaneSpec {
    const char16_t* title;
    const char* section;
    Window::WindowClient::LayoutDefault record;
    int32_t flags;
};

// The program's panes with their default records and flags.
inline const std::vector<PaneSpec>& programPanes()
{
    using namespace System::StartupTables;
    // The position in this list becomes the colour index in addProgramPanes(): the preview is
    // entry 5 there, with red 230. Inserting a pane shifts the colours of those after it.
    static const std::vector<PaneSpec> panes = {
        {u"メディアエクスプローラー:1", "Window.explorer:1", firstExplorerPlacement, 0},
        {u"シーンリスト", "Window.scene.list", sceneListPlacement, 1},
        {u"オブジェクトリスト", "Window.object.list", objectListPlacement, 1},
        {u"オブジェクト設定", "Window.setting", objectSettingPlacement, 1},
        {u"色設定", "Window.setting.color", colorSettingPlacement, 2},
        {u"プレビュー編集", "Window.preview", previewPlacement, 1},
        {u"レイヤー編集", "Window.edit", timelinePlacement, 1},
        {u"時間制御編集", "Window.setting.time", timeSettingPlacement, 2},
        {u"テキスト編集", "Window.setting.text", textSettingPlacement, 2},
        {u"レイヤー設定", "Window.layer.setting", layerSettingPlacement, 2},
        {u"ログ表示", "Window.log", logPlacement, 1},
    };
    return panes;
}

class Session {
public:
    // dpi: the display density the settings see; the data folder's files are the test's.
    explicit Session(SettingsTempFolder& folder, int32_t dpi = 96) : folder(folder)
    {
        // An existing file is left alone, so a test can write its own first, or open a second
        // Session on the same folder to check a restart.
        if (!std::filesystem::exists(folder.path("data/tarvok2.ini")))
            folder.write("data/tarvok2.ini", "");
        settings = std::make_unique<System::ServiceHolder<Setting::SettingService>>(Setting::SettingService::Sources{
            folder.widePath("data"), System::Utf8ToWide(TARVOK2_ASSET_DIR), dpi});
        events = std::make_unique<System::ServiceHolder<Event::EventService>>();
        mouse = std::make_unique<System::ServiceHolder<Window::WindowMouseService>>();
        window = std::make_unique<System::ServiceHolder<Window::WindowService>>();
        // The hook captures this, so it must not outlive the Session; stop() clears it.
        TestPane::recreate = [this](TestPane* pane) { rebuild(pane); };
    }
    ~Session() { stop(); }

    void stop()
    {
        // window doubles as the mark of a running session: after an explicit stop() the
        // destructor's call ends here.
        if (!window)
            return;
        // Panes go first because they unregister from the window service as they are destroyed.
        // The services then follow in reverse order of creation.
        panes.clear();
        window.reset();
        mouse.reset();
        events.reset();
        settings.reset();
        TestPane::recreate = nullptr;
    }

    // The program's panes in a main window whose client area is 1280 x 720.
    void addProgramPanes()
    {
        mainWidget()->resize(1280, 720);
        int i = 0;
        for (const PaneSpec& spec : programPanes())
            add(spec, i++);
        service().updateLayout();
    }
    // Adding a title again replaces its pane: the new one is built first, and the old one dies on
    // the assignment to the map. The returned pointer is not owning and holds until the pane is
    // replaced or the session stops.
    TestPane* add(const PaneSpec& spec, int colorIndex)
    {
        specs[spec.title] = {spec, colorIndex};
        auto pane = std::make_unique<TestPane>(spec.title, spec.section, spec.record, spec.flags, colorIndex);
        TestPane* p = pane.get();
        panes[spec.title] = std::move(pane);
        return p;
    }
    // An unknown title throws std::out_of_range and does not add an empty entry.
    TestPane* pane(const std::u16string& title) { return panes.at(title).get(); }

    Window::WindowService& service() { return **window; }
    Platform::TopWindow& main() { return *service().mainWindowHandle(); }
    QWidget* mainWidget() { return main().widget(); }
    Platform::DrawColor pixel(int x, int y) { return main().backBuffer().pixel(x, y); }

    std::map<std::u16string, std::unique_ptr<TestPane>> panes;

private:
    void rebuild(TestPane* pane)
    {
        // A copy of the title is needed, since the pane it comes from is destroyed two lines on.
        const std::u16string title = pane->title();
        auto [spec, color] = specs.at(title);
        // Destroying the old pane before building its successor keeps two panes with the same
        // title and section from existing together; the assignment alone would build the new one
        // first.
        panes[title].reset();
        panes[title] = std::make_unique<TestPane>(spec.title, spec.section, spec.record, spec.flags, color);
    }

    // Held by reference, so the folder must be declared before the Session and outlive it.
    SettingsTempFolder& folder;
    std::map<std::u16string, std::pair<PaneSpec, int>> specs;
    std::unique_ptr<System::ServiceHolder<Setting::SettingService>> settings;
    std::unique_ptr<System::ServiceHolder<Event::EventService>> events;
    std::unique_ptr<System::ServiceHolder<Window::WindowMouseService>> mouse;
    std::unique_ptr<System::ServiceHolder<Window::WindowService>> window;
};

inline void sendMouse(QWidget* widget, QEvent::Type type, int x, int y, Qt::MouseButton button,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF local(x, y);
    const QPointF global = widget->mapToGlobal(local);
    // Qt reports in buttons what is held after the event, so a release carries none while a press
    // includes its own button.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, local, global, button, buttons, modifiers);
    // sendEvent() delivers at once and takes no ownership, so the event can live on the stack and
    // its effects can be checked right after the call.
    QCoreApplication::sendEvent(widget, &e);
}

inline bool sameColor(const Platform::DrawColor& a, const Platform::DrawColor& b)
{
    // Allows one step of 8-bit rounding but not two: 0.5 stored as 128/255 is half a step off and
    // passes.
    auto near = [](float x, float y) { return std::abs(x - y) < 1.5f / 255.0f; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a);
}

// Takes 0xRRGGBB and returns it opaque; 0x3a3a3a gives 58/255 in each channel. Bits above the low
// 24 are ignored.
inline Platform::DrawColor hex(uint32_t rgb)
{
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
        static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
}

} // namespace WindowTest
