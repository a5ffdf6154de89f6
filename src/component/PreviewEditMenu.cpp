// The preview's context menu (object commands, image copies, display switches, the zoom list
// and the handle options) and the files dropped on it: a language file, plugins and
// scripts to install, a project to open, or media for the timeline at the current frame.
#include <algorithm>
#include <string>

#include "component/DroppedFiles.h"
#include "component/EditComponent.h"
#include "component/LevelMeterControl.h"
#include "component/PopupEntries.h"
#include "component/PreviewEditComponent.h"
#include "dialog/GridCameraDialog.h"
#include "dialog/GridDialog.h"
#include "dialog/LevelMeterDialog.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"
#include "plugin/ModuleService.h"
#include "render/MoviePlayer.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/FileName.h"
#include "system/IniFile.h"
#include "system/SettingService.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "system/TranslateService.h"
#include "window/Menu.h"
#include "window/ToolTips.h"

namespace Component {

namespace {

using Edit::EditCommand;

// The first call must come after the setting service exists: a list made without it is empty and
// kept for the rest of the run, and the zoom menu then has no entries.
const std::vector<int32_t>& zoomList()
{
    // Read once: the list is the installation's and does not change while running.
    static const std::vector<int32_t> list = [] {
        auto* settings = Setting::SettingService::get();
        if (!settings)
            return std::vector<int32_t>{};
        return PreviewGeometry::parseZoomList(settings->config().findValue("PreviewZoom").toString(u""));
    }();
    return list;
}

// The render option as the display command last wrote it.
bool renderOption(const char* key, int32_t fallback)
{
    return System::Config::userDocument().getSection("Render.video").findValue(key).toInt(fallback) != 0;
}

// The first layer from the first one shown on which nothing covers the frame.
int32_t freeLayerAt(Edit::Scene& scene, int32_t frame)
{
    int32_t layer = std::max(0, scene.displayLayer);
    for (; layer < int32_t(scene.layers.size()); ++layer) {
        const auto& objects = scene.layers[size_t(layer)]->objects;
        // Both ends count as covered: an object from 10 to 20 blocks frame 20 but not 21. Empty
        // references are passed over.
        const bool covered = std::any_of(objects.begin(), objects.end(),
            [frame](const Edit::ObjectRef& o) { return o && o->start <= frame && frame <= o->end; });
        if (!covered)
            break;
    }
    // With every searched layer covered this is layers.size(), one past the last layer, so the
    // result need not be the index of an existing layer.
    return layer;
}

} // namespace

// The entries are built afresh on each call, so the check mark follows displayZoom as it is now; a
// zoom that is not in the list leaves them all unchecked. The actions hold this pane's pointer and
// must not run after it is gone.
std::vector<Window::MenuEntry> PreviewEditComponent::zoomEntries()
{
    std::vector<Window::MenuEntry> entries;
    for (const int32_t zoom : zoomList()) {
        // The percent text is built from the number alone: no translated text is a format.
        const std::u16string text = zoom == 0 ? Window::menuText(u"WindowSize")
                                              : System::Utf8ToWide(std::to_string(zoom) + "%");
        Window::MenuEntry e;
        e.text = Window::menuLiteral(text);
        e.checked = zoom == displayZoom;
        e.action = [this, zoom] { setDisplayZoom(zoom); };
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<Window::MenuEntry> PreviewEditComponent::optionEntries()
{
    std::vector<Window::MenuEntry> entries;
    entries.push_back(menuItem(u"グリッド(XY軸)の設定", [] { Dialog::showTitled<Dialog::GridDialog>(u"グリッド(XY軸)の設定"); }));
    entries.push_back(menuItem(u"グリッド(カメラ制御)の設定", [] { Dialog::showTitled<Dialog::GridCameraDialog>(u"グリッド(カメラ制御)の設定"); }));
    // The player may be absent: the meter settings are then disabled and the playback switch is
    // left out. The actions keep this raw pointer, so the player has to outlive the menu.
    auto* p = player();
    entries.push_back(menuItem(u"音量レベルメーターの設定", [this, p] {
        if (!p)
            return;
        Dialog::LevelMeterDialog dialog;
        dialog.title = u"音量レベルメーターの設定";
        if (dialog.show(p->levelMeterThresholdRed, p->levelMeterThresholdYellow))
            relayout();
    }, p != nullptr));
    entries.push_back(Window::MenuEntry::line());
    if (p) {
        entries.push_back(checkItem(u"再生中のみ音量レベルメーターを反映", p->levelMeterOnlyPlayback != 0, [this, p] {
            p->levelMeterOnlyPlayback = p->levelMeterOnlyPlayback ? 0 : 1;
            // Turning the option on resets the meter at once; turning it off requests the current
            // frame, so that its sound fills the meter again without waiting for a change of
            // frame.
            if (p->levelMeterOnlyPlayback)
                clearLevels();
            else
                requestCurrentFrame();
        }));
    }
    struct Option {
        const char16_t* text;
        // The handles' options are the edit service's ("Edit"), which the handles read.
        int32_t Edit::EditService::*member;
        bool rerender;
    };
    static constexpr Option kOptions[] = {
        {u"シングルクリックでオブジェクトをフォーカス(プレビュー)", &Edit::EditService::singleClickFocusAnchorObject, false},
        {u"クリック時にオブジェクトのグループを選択(プレビュー)", &Edit::EditService::clickAnchorObjectSelectGroup, false},
        {u"オブジェクトのスナップ(プレビュー)", &Edit::EditService::anchorObjectMoveSnap, false},
        {u"マウスホバー時に対象以外のアンカーを非表示", &Edit::EditService::mouseHoverHideOtherAnchor, false},
        {u"オブジェクトの移動軌跡に点を表示", &Edit::EditService::displayObjectMovePoint, true},
        {u"区間のアンカー表示をオブジェクトの中心位置にする", &Edit::EditService::displayObjectCenterAnchor, true},
    };
    for (const Option& o : kOptions) {
        if (!edit)
            break;
        // The action captures the service's own field through this reference, not a copy, so it
        // stays valid after the loop has ended, for as long as the edit service lives. The check
        // mark, in contrast, is fixed while the menu is built.
        int32_t& value = edit->*o.member;
        const bool rerender = o.rerender;
        entries.push_back(checkItem(o.text, value != 0, [this, &value, rerender] {
            value = value ? 0 : 1;
            if (rerender)
                requestCurrentFrame();
        }));
    }
    return entries;
}

void PreviewEditComponent::addWindowMenu(std::vector<Window::MenuEntry>& menu)
{
    auto& s = scene();
    // The selection picks the first part of the menu: pasting when nothing is selected, else the
    // object commands. A caller that changes the selection has to do so before this call, as
    // onContextMenu does.
    if (s.selection.objects.empty()) {
        // Copied while the menu is built, so a paste goes to the layer and frame of that moment
        // even if the cursor moves before the action runs.
        const int32_t layer = s.currentLayer, frame = s.cursorFrame;
        menu.push_back(menuItem(u"貼り付け", [layer, frame] { EditCommand::pasteObject(layer, frame); },
            EditCommand::canPaste()));
        menu.push_back(Window::MenuEntry::line());
    } else {
        EntryMenuTarget target(menu);
        edit->buildEditMenu(target);
        menu.push_back(Window::MenuEntry::line());
        const int32_t frame = s.cursorFrame;
        // Offered where the commands will act: on the objects they take, at the current frame.
        menu.push_back(menuItem(u"中間点を追加", [frame] { EditCommand::createSection(frame); },
            EditCommand::canCreateSection()));
        menu.push_back(menuItem(u"中間点を削除", [frame] { EditCommand::deleteSection(frame); },
            EditCommand::canDeleteSection()));
        menu.push_back(Window::MenuEntry::line());
        edit->buildGroupMenu(target);
        menu.push_back(Window::MenuEntry::line());
    }
    menu.push_back(menuItem(u"クリップボードにイメージをコピー", [this] { copyImage(false); }));
    menu.push_back(menuItem(u"クリップボードにイメージをコピー(背景透過)", [this] { copyImage(true); }));
    menu.push_back(Window::MenuEntry::line());
    struct Switch {
        const char16_t* text;
        const char* key;
        int32_t fallback;
        void (*command)(bool);
    };
    static constexpr Switch kSwitches[] = {
        {u"グリッド(XY軸)の表示", "GridXY", 0, &EditCommand::setGridXY},
        {u"グリッド(カメラ制御)の表示", "CameraGrid", 1, &EditCommand::setCameraGrid},
        {u"編集視点(カメラ制御)表示", "CameraFreeView", 0, &EditCommand::setCameraFreeView},
        {u"クリッピングオブジェクトの視覚化", "VisibleClippingObject", 1, &EditCommand::setVisibleClippingObjectView},
    };
    for (const Switch& sw : kSwitches) {
        // The state is read while the menu is built and the action asks for its opposite, so
        // choosing a checked entry switches it off. The fallback speaks for a key without a stored
        // value: CameraGrid then shows as on, GridXY as off.
        const bool on = renderOption(sw.key, sw.fallback);
        auto* command = sw.command;
        menu.push_back(checkItem(sw.text, on, [command, on] { command(!on); }));
    }
    auto* p = player();
    const bool meterOn = !p || p->visibleLevelMeter != 0;
    menu.push_back(checkItem(u"音量レベルメーターの表示", meterOn, [meterOn] { EditCommand::setVisibleLevelMeter(meterOn); }));
    menu.push_back(Window::MenuEntry::line());
    Window::MenuEntry zoom = menuItem(u"拡大表示", {});
    zoom.submenu = zoomEntries();
    menu.push_back(std::move(zoom));
    menu.push_back(Window::MenuEntry::line());
    Window::MenuEntry options = menuItem(u"オプション", {});
    options.submenu = optionEntries();
    menu.push_back(std::move(options));
    // Called last, so that whatever the base class appends comes after the preview's own entries.
    WindowClientRenderTarget::addWindowMenu(menu);
}

void PreviewEditComponent::onContextMenu(int32_t x, int32_t y)
{
    // The handle under the cursor selects its object first, so the menu acts on it.
    auto& video = pictureControl->video();
    // x and y count from the client area, while the hook takes points of the picture control. With
    // clientRect.x 8, fullRect.x 20 and x 50, vx is 38.
    const int32_t vx = x + clientRect.x - video.fullRect.x, vy = y + clientRect.y - video.fullRect.y;
    // An unbound hook or a point without a handle leaves the selection as it is, and the menu is
    // then built for that selection.
    if (auto& objectAt = previewAnchorHooks().objectAt)
        if (const auto object = objectAt(video, vx, vy))
            edit->selectObject(static_cast<Window::WindowMouse*>(&video), object, edit->clickAnchorObjectSelectGroup != 0);
    std::vector<Window::MenuEntry> menu;
    addWindowMenu(menu);
    showPopup(menu);
}

std::u16string PreviewEditComponent::dropHint(const std::vector<std::u16string>& files)
{
    if (files.empty())
        return {};
    // The tests run in the order dropFiles uses, and the two must change together, or the hint
    // would promise something other than what the drop does. An earlier match wins: an install
    // list is offered for installing even if it also holds media.
    const std::u16string first = System::FileName::getExtension(files.front());
    if (files.size() == 1 && first == u"tvl2")
        return u"言語ファイルを設定";
    if (Plugin::ModuleService::isInstallFileList(files))
        return u"プラグイン・スクリプトのインストール";
    if (first == u"tvp2")
        return u"プロジェクトを開く";
    auto* effects = Effect::EffectService::get();
    // One readable file is enough, whatever its place in the list. Without the effect service only
    // the first file's extension can still lead to this hint.
    const bool objectFile = std::any_of(files.begin(), files.end(),
        [effects](const std::u16string& f) { return effects && effects->isObjectFile(f); });
    if (first == u"object" || objectFile)
        return u"レイヤーに追加";
    return {};
}

bool PreviewEditComponent::onFileDragOver(int32_t, int32_t, Window::FileDropRecord& record)
{
    const std::u16string hint = dropHint(record.files);
    // A file nothing reads is taken too, without a hint: its drop tells the user that and
    // names the file, where a refused drag would say nothing.
    if (hint.empty())
        return !record.files.empty() && isRegularFile(record.files.front());
    Window::ToolTips::showDropHint(hint);
    return true;
}

bool PreviewEditComponent::onFileDrop(int32_t, int32_t, Window::FileDropRecord& record)
{
    return dropFiles(record.files);
}

bool PreviewEditComponent::dropFiles(const std::vector<std::u16string>& files)
{
    // An empty list installs nothing and places nothing.
    if (files.empty())
        return false;
    const std::u16string first = System::FileName::getExtension(files.front());
    if (files.size() == 1 && first == u"tvl2") {
        if (!isRegularFile(files.front()))
            return false;
        Translate::TranslateService::get()->registerLanguageFile(files.front());
        return true;
    }
    if (Plugin::ModuleService::isInstallFileList(files)) {
        // Installing goes through the plugin host's trust prompt.
        if (auto* modules = Plugin::ModuleService::get())
            modules->installFiles(files);
        // The drop counts as taken whatever comes of the installation, so these files do not go on
        // to the timeline.
        return true;
    }
    // Only the first file is opened, and a path that is no regular file ends here without a call
    // to loadProject.
    if (first == u"tvp2")
        return isRegularFile(files.front()) && edit->loadProject(files.front(), true, true);
    // Anything left goes to the timeline, even files dropHint has no hint for, and the placing
    // decides the result. The adjustment comes first, so the layer search and the cursor frame
    // below are taken from the scene as it leaves it.
    adjustSceneToDroppedFiles(files);
    auto& s = scene();
    return placeDroppedFiles(files, freeLayerAt(s, s.cursorFrame), s.cursorFrame);
}

} // namespace Component
