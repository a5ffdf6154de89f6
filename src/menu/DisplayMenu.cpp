/*
 * Builds the menu from the panes registered at that moment and gives the items callbacks that look
 * up their target when used. Pane items carry a title and not a pointer. Check marks are computed
 * on request, from the timeline pane for the tempo grid and the waveform, and from the user
 * configuration for the other display switches. Zoom commands find their pane by type, let
 * MenuRules work out the new value where a step is asked for, and log a warning when the pane does
 * not exist.
 */
#include "menu/DisplayMenu.h"

#include "component/EditComponent.h"
#include "component/PreviewEditComponent.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "menu/MenuRules.h"
#include "render/MoviePlayer.h"
#include "render/RenderService.h"
#include "system/Config.h"
#include "system/Log.h"
#include "system/NumberText.h"
#include "system/SettingService.h"
#include "window/WindowClient.h"
#include "window/WindowService.h"

namespace Menu {
namespace {

constexpr const char* kPlace = "Menu::DisplayMenu";
constexpr int32_t kKeypadAdd = 0x6B, kKeypadSubtract = 0x6D, kQuote = 0xDE, kBackslash = 0xDC, kSpace = 0x20;

void paneMissing(const char* pane) { System::Log::warn(kPlace, "pane not available: %s", pane); }

// A missing or empty entry gives the default as well. Other than that, 0 is off and any other
// number is on, so "-1" reads as on.
bool userSwitch(const char* section, const char* key, int32_t defaultValue)
{
    // Read while the menu opens: a value the user broke counts as the default, never throws.
    int32_t value = defaultValue;
    const std::string& text = System::Config::userDocument().getSection(section).findValue(key).text;
    // The default is put back after a failed parse, so it does not matter what parseInt left in
    // value.
    if (!text.empty() && !System::NumberText::parseInt(text, value))
        value = defaultValue;
    return value != 0;
}

// The default travels with each call. The command and the check mark of one item must pass the
// same one, or an unset key would show one state and toggle from the other.
bool renderSwitch(const char* key, int32_t defaultValue) { return userSwitch("Render.video", key, defaultValue); }
bool levelMeterShown() { return userSwitch("Player", "VisibleLevelMeter", 1); }

Render::MoviePlayer* player()
{
    auto* render = Render::RenderService::get();
    return render ? &render->moviePlayer() : nullptr;
}

// Playing: stop (back at the start frame, or where it got to); else play.
void playOrStop(bool returnToStart, bool waitForBuffers)
{
    auto* p = player();
    if (!p)
        return;
    // Only one argument counts in a call: returnToStart when stopping, waitForBuffers when
    // starting.
    if (p->isPlaying())
        p->stop(returnToStart);
    else
        p->play(waitForBuffers);
}

// rfind with position 0 tests for a prefix, so names that continue after "Window.explorer" match
// too.
bool isExplorer(const Window::WindowClient& client) { return client.sectionName().rfind("Window.explorer", 0) == 0; }

// Panes are looked up by title when an item is used: detaching or docking a pane builds it
// anew, and the item must reach the pane that exists now.
Window::WindowClient* paneTitled(const std::u16string& title)
{
    auto* windows = Window::WindowService::get();
    return windows ? windows->findClient(title) : nullptr;
}

void togglePane(const std::u16string& title)
{
    auto* windows = Window::WindowService::get();
    if (auto* client = paneTitled(title); windows && client)
        windows->toggleClient(client);
}

bool paneShown(const std::u16string& title)
{
    // A title with no pane behind it counts as not shown, which leaves the item unchecked.
    auto* client = paneTitled(title);
    return client && !client->isHidden();
}

// Splits the registered panes in two: the explorers for true, the rest for false. Entries without
// a client are left out. The pointers are for use at once and must not be stored, since a pane can
// be rebuilt.
std::vector<Window::WindowClient*> clients(bool explorers)
{
    std::vector<Window::WindowClient*> list;
    if (auto* windows = Window::WindowService::get())
        for (const auto* entry : windows->registeredClients())
            if (entry->client && isExplorer(*entry->client) == explorers)
                list.push_back(entry->client);
    return list;
}

std::vector<int32_t> previewZoomPresets()
{
    // Without the setting service the list is empty, and the zoom submenu then offers just its two
    // step items.
    auto* settings = Setting::SettingService::get();
    return settings ? MenuRules::parsePreviewZoom(settings->config().findValue("PreviewZoom").text)
                    : std::vector<int32_t>{};
}

} // namespace

// The first pane of this type among those that are not explorers, or null. It is searched for on
// each call, so a pane built anew is found without any notice.
Component::EditComponent* DisplayMenu::timeline()
{
    for (auto* client : clients(false))
        if (auto* pane = dynamic_cast<Component::EditComponent*>(client))
            return pane;
    return nullptr;
}

Component::PreviewEditComponent* DisplayMenu::preview()
{
    for (auto* client : clients(false))
        if (auto* pane = dynamic_cast<Component::PreviewEditComponent*>(client))
            return pane;
    return nullptr;
}

void DisplayMenu::setPreviewZoom(int32_t zoom)
{
    auto* pane = preview();
    if (!pane) {
        paneMissing("preview");
        return;
    }
    pane->setDisplayZoom(zoom);
}

void DisplayMenu::scalePreviewZoom(double factor)
{
    auto* pane = preview();
    if (!pane) {
        paneMissing("preview");
        return;
    }
    // Fitting has no percentage of its own: the steps start from the fitting one.
    const int32_t zoom = pane->displayZoom != 0 ? pane->displayZoom : pane->getFitZoom();
    pane->setDisplayZoom(MenuRules::scalePreviewZoom(zoom, factor));
}

void DisplayMenu::zoomTimeline(bool in)
{
    auto* pane = timeline();
    if (!pane) {
        paneMissing("timeline");
        return;
    }
    auto& scene = pane->scene();
    const int32_t zoom = in ? MenuRules::timelineZoomIn(scene.displayZoom) : MenuRules::timelineZoomOut(scene.displayZoom);
    // The cursor frame is passed along as the point the zoom is made around.
    pane->setZoomAtFrame(zoom, scene.cursorFrame);
}

void DisplayMenu::toggleTempoGrid()
{
    auto* pane = timeline();
    if (!pane) {
        paneMissing("timeline");
        return;
    }
    // The state lives in the pane itself, not in the user configuration, so it is flipped here and
    // the check mark reads the same field.
    pane->tempoGrid = pane->tempoGrid ? 0 : 1;
    // Logged under the EditCommand name and not under kPlace, which matters when searching the
    // log.
    System::Log::info("Edit::EditCommand::setTempoGrid", "set tempo grid enable=%d", int(pane->tempoGrid));
    pane->redraw(true, false, true, false, -1);
}

void DisplayMenu::toggleWaveform()
{
    auto* pane = timeline();
    if (!pane) {
        paneMissing("timeline");
        return;
    }
    pane->displayWaveform = pane->displayWaveform ? 0 : 1;
    System::Log::info("Edit::EditCommand::setWaveform", "set waveform enable=%d", int(pane->displayWaveform));
    pane->redraw(true, false, true, false, -1);
}

// The panes must be registered before this runs: one that is added later gets no item.
void DisplayMenu::initialize()
{
    using Edit::EditCommand;
    for (auto* client : clients(false)) {
        // title() is the lookup key and is copied into the callbacks. For explorers it is kept
        // apart from getTitle(), which supplies the caption.
        const std::u16string key = client->title();
        addItem(key, [key] { togglePane(key); }, 0, {}, [key] { return paneShown(key); });
    }
    {
        Submenu explorers(*this, u"メディアエクスプローラー");
        explorerTitles.clear();
        for (auto* client : clients(true)) {
            const std::u16string key = client->title();
            auto title = std::make_shared<std::u16string>(client->getTitle());
            explorerTitles.push_back(title);
            auto item = explorers.add(*title, [key] { togglePane(key); }, 0, {}, [key] { return paneShown(key); });
            // The handler returns a raw pointer, so the string has to outlive the call; the
            // closure and explorerTitles share its ownership. When the pane cannot be found, the
            // caption keeps the title read last.
            bar.setCaptionHandler(item, [key, title] {
                if (auto* c = paneTitled(key))
                    *title = c->getTitle();
                return title.get();
            });
        }
    }
    addSeparator();
    {
        Submenu zoom(*this, u"プレビュー編集の拡大表示");
        // The presets are read once, here; labels are cut to 16 UTF-16 units.
        for (int32_t value : previewZoomPresets())
            zoom.add(MenuRules::previewZoomLabel(value).substr(0, 16), [value] { setPreviewZoom(value); }, 0);
        zoom.separator();
        zoom.add(u"ズームイン", [] { scalePreviewZoom(1.1); }, kKeypadAdd);
        zoom.add(u"ズームアウト", [] { scalePreviewZoom(0.9); }, kKeypadSubtract);
    }
    {
        Submenu zoom(*this, u"レイヤー編集の拡大表示");
        zoom.add(u"ズームイン(レイヤー)", [] { zoomTimeline(true); }, kQuote);
        zoom.add(u"ズームアウト(レイヤー)", [] { zoomTimeline(false); }, kBackslash);
    }
    addSeparator();
    addItem(u"グリッド(BPM)の表示", &DisplayMenu::toggleTempoGrid, 0, {}, [] {
        auto* pane = timeline();
        return pane && pane->tempoGrid != 0;
    });
    // The click reads the switch again and passes on its opposite, so the item holds no state.
    // With the key absent, GridXY counts as 0 and the first click passes true.
    addItem(u"グリッド(XY軸)の表示", [] { EditCommand::setGridXY(!renderSwitch("GridXY", 0)); }, 0, {},
        [] { return renderSwitch("GridXY", 0); });
    // The default here is 1: with the key absent the item is checked and the first click passes
    // false.
    addItem(u"グリッド(カメラ制御)の表示", [] { EditCommand::setCameraGrid(!renderSwitch("CameraGrid", 1)); }, 0, {},
        [] { return renderSwitch("CameraGrid", 1); });
    addItem(u"音声波形の表示", &DisplayMenu::toggleWaveform, 0, {}, [] {
        auto* pane = timeline();
        return pane && pane->displayWaveform != 0;
    });
    addItem(u"編集視点(カメラ制御)表示", [] { EditCommand::setCameraFreeView(!renderSwitch("CameraFreeView", 0)); }, 0,
        {}, [] { return renderSwitch("CameraFreeView", 0); });
    addItem(u"クリッピングオブジェクトの視覚化",
        [] { EditCommand::setVisibleClippingObjectView(!renderSwitch("VisibleClippingObject", 1)); }, 0, {},
        [] { return renderSwitch("VisibleClippingObject", 1); });
    addItem(u"音量レベルメーターの表示", [] { EditCommand::setVisibleLevelMeter(levelMeterShown()); }, 0, {},
        levelMeterShown);
    addSeparator();
    {
        // While nothing plays, the first two items do the same, play(false). They differ in
        // stopping: the first returns to the start frame, the second stays where playback got to.
        Submenu play(*this, u"プレビュー再生");
        play.add(u"プレビュー再生・停止", [] { playOrStop(true, false); }, 0);
        play.add(u"プレビュー再生・一時停止", [] { playOrStop(false, false); }, kSpace);
        play.add(u"再生バッファの最大まで取得して再生", [] { playOrStop(true, true); }, 0);
    }
}

} // namespace Menu
