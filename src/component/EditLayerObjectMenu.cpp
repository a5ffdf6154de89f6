// The object rows' context menus (the object menu while objects are selected, else the
// empty-space menu) and the files dropped on the rows. Both act at the clicked or dropped
// place, snapped to nearby edges, key points, tempo lines and the cursor.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "component/EditComponent.h"
#include "component/DroppedFiles.h"
#include "component/EditLayerObjectControl.h"
#include "component/PopupEntries.h"
#include "window/Menu.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "menu/PopupMenuBuilder.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "platform/ui/InputMessage.h"
#include "platform/ui/KeyMap.h"
#include "plugin/CommonPluginService.h"
#include "system/EventPost.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"
#include "window/ToolTips.h"

namespace Component {

namespace {

bool ctrlHeld() { return Platform::isKeyDown(Platform::VirtualKey::kControl); }

// The entries of a menu group, each creating its object at the clicked place.
std::vector<Window::MenuEntry> objectEntries(uint8_t group, int32_t layer, int32_t frame)
{
    return builtEntries([&](Edit::MenuTarget& popup) { Menu::buildObjectMenu(popup, layer, frame, group); });
}

// The "プラグイン" submenu: one entry per object (or layer) menu that general plugins
// registered, by its name as registered; none when there are none.
std::optional<Window::MenuEntry> pluginSubmenu(bool objects)
{
    using Plugin::CommonPluginService;
    // With no plugin service running, the submenu is left out, just as it is for an empty list.
    auto* general = CommonPluginService::get();
    if (!general)
        return std::nullopt;
    const auto& list = objects ? general->objectMenus() : general->layerMenus();
    if (list.empty())
        return std::nullopt;
    Window::MenuEntry submenu = menuItem(u"プラグイン", {});
    for (size_t i = 0; i < list.size(); ++i) {
        Window::MenuEntry e;
        e.text = Window::menuLiteral(list[i].name);
        // The action keeps only the position in the list and asks for the service again when it
        // runs, so no pointer to the service or its list is held while the menu is open.
        e.action = [objects, index = int(i)] {
            if (auto* service = CommonPluginService::get())
                objects ? service->objectMenuCallback(index) : service->layerMenuCallback(index);
        };
        submenu.submenu.push_back(std::move(e));
    }
    return submenu;
}

} // namespace

// Building the menu also yields the snapped frame through the third argument, so it has to come
// before the mark is drawn. The mark goes up before the popup and restoreOverlay runs after it,
// whatever was chosen.
void EditLayerObjectControl::onContextMenu(int32_t x, int32_t y)
{
    int32_t frame = 0;
    const std::vector<Window::MenuEntry> menu = contextMenu(x, y, frame);
    drawPositionMark(frame);
    showPopup(menu);
    restoreOverlay();
}

// Besides building the menu this can change the selection or the current layer, and it does so
// before testing the selection that decides between objectMenu and emptyMenu.
std::vector<Window::MenuEntry> EditLayerObjectControl::contextMenu(int32_t x, int32_t y, int32_t& frame)
{
    auto& s = scene();
    const TimelineView v = view();
    // A click above the rows counts as y 0, and one below the last row gives the last layer. The
    // inner max keeps the upper bound at 0 for a scene without layers, because std::clamp needs
    // its low bound not above its high one.
    const int32_t layer = std::clamp(v.layerAt(std::max(0, y)), 0, std::max(0, int32_t(s.layers.size()) - 1));
    int32_t boundary = -1;
    const bool ctrl = ctrlHeld();
    // With Ctrl held no object is looked for, so the click leaves the selection alone and acts on
    // the layer. If objects are already selected the object menu still opens, with an empty
    // reference that disables its two 中間点 entries.
    Edit::ObjectRef under = ctrl ? Edit::ObjectRef() : hitObject(s, v, x, y);
    if (under) {
        edit->selectObject(this, under, edit->clickLayerObjectSelectGroup != 0);
        boundary = findSectionBoundary(*under, v, x);
    } else if (owner.setCurrentLayer(layer)) {
        owner.redraw(false, true, false, false, -1);
    }
    frame = snapFrame(s, v, owner.tempoGrid != 0, v.frameAt(x));
    // Two places are passed on: frame is where the click snapped to and serves pasting, while
    // target serves splitting and adding a section and may be the cursor's frame instead,
    // depending on the setting.
    const int32_t target = edit->addSectionSplitByCursorFrame ? s.cursorFrame : frame;
    if (!s.selection.objects.empty())
        return objectMenu(layer, frame, target, under, boundary);
    return emptyMenu(layer, frame, ctrl);
}

// Entries that do not apply are mostly shown disabled, while 音声を分離, the plugin submenu and the
// layer range entry are left out altogether. The actions capture layer, frame, target and boundary
// by value, since they are parameters of this call.
std::vector<Window::MenuEntry> EditLayerObjectControl::objectMenu(int32_t layer, int32_t frame, int32_t target, const Edit::ObjectRef& under,
    int32_t boundary)
{
    using Edit::EditCommand;
    auto& s = scene();
    const bool any = EditCommand::canEditRange();
    const auto range = Edit::ObjectRange::get(s);
    // One object that can be cut at target is enough. An object from 10 to 20 qualifies for
    // targets 11 to 20 but not for 10, where nothing would remain to the left.
    const bool splittable = std::any_of(range.begin(), range.end(),
        [target](const Edit::ObjectRef& o) { return o->start < target && target <= o->end; });
    std::vector<Window::MenuEntry> menu;
    menu.push_back(menuItem(u"切り取り", [] { EditCommand::cutObject(false); }, any));
    menu.push_back(menuItem(u"コピー", [] { EditCommand::copyObject(); }, any));
    menu.push_back(menuItem(u"貼り付け", [layer, frame] { EditCommand::pasteObject(layer, frame); },
        EditCommand::canPaste()));
    menu.push_back(menuItem(u"削除", [] { EditCommand::deleteObject(); }, any));
    menu.push_back(menuItem(u"複製", [] { EditCommand::duplicateObject(); }, any));
    menu.push_back(menuItem(u"分割", [target] { EditCommand::splitObject(target); }, splittable));
    menu.push_back(Window::MenuEntry::line());
    menu.push_back(menuItem(u"左側に詰める", [] { EditCommand::removeObjectLeftGap(); }, any));
    menu.push_back(menuItem(u"切り取りして詰める", [] { EditCommand::cutObject(true); }, any));
    // Trimming needs both ends of the scene's range, and a negative end counts as not set.
    menu.push_back(menuItem(u"切り出し", [] { EditCommand::trimObject(); }, any && s.rangeStart >= 0 && s.rangeEnd >= 0));
    menu.push_back(menuItem(u"長さを変更", [] { EditCommand::changeObjectLength(); }, any));
    menu.push_back(Window::MenuEntry::line());
    const bool separate = under && EditCommand::canSeparateAudioObject();
    if (separate)
        menu.push_back(menuItem(u"音声を分離", [] { EditCommand::separateAudioObject(); }));
    std::optional<Window::MenuEntry> plugins = pluginSubmenu(true);
    if (plugins)
        menu.push_back(std::move(*plugins));
    // Moving the entry out above does not empty the optional, so it still tells here whether a
    // submenu was added. The separator appears only when at least one of the two entries did.
    if (separate || plugins)
        menu.push_back(Window::MenuEntry::line());
    if (s.selection.hasLayerRangeObject && s.selection.objects.size() > 1) {
        menu.push_back(menuItem(u"対象レイヤー範囲を調整", [] { EditCommand::adjustLayerRange(); }));
        menu.push_back(Window::MenuEntry::line());
    }
    // The reference is tested first because it is empty when nothing was hit, and only then asked
    // whether its section can be split at target.
    menu.push_back(menuItem(u"中間点を追加", [under, target] { EditCommand::createSection(under, target); },
        under && under->hasSplittableSection(target)));
    // The boundary stays -1 unless the click hit an object. With three sections 1 to 3 enable the
    // entry, and 0 or -1 disable it.
    menu.push_back(menuItem(u"中間点を削除", [under, boundary] { EditCommand::deleteSection(under, boundary); },
        under && boundary >= 1 && boundary <= int32_t(under->sections.size())));
    menu.push_back(Window::MenuEntry::line());
    // The group entries are built straight into this menu, so this must run between the two
    // separators that enclose them.
    EntryMenuTarget group(menu);
    edit->buildGroupMenu(group);
    menu.push_back(Window::MenuEntry::line());
    menu.push_back(menuItem(u"エイリアスを作成", [] { EditCommand::saveObjectAlias(); }, any));
    return menu;
}

// The Ctrl state comes from the caller rather than being read again, so the hit test and the
// selection entries agree even if the key is released in between.
std::vector<Window::MenuEntry> EditLayerObjectControl::emptyMenu(int32_t layer, int32_t frame, bool ctrl)
{
    using Edit::EditCommand;
    std::vector<Window::MenuEntry> menu;
    Window::MenuEntry objects = menuItem(u"オブジェクトを追加", {});
    objects.submenu = objectEntries(200, layer, frame);
    menu.push_back(std::move(objects));
    Window::MenuEntry filters = menuItem(u"フィルタ効果を追加", {});
    filters.submenu = objectEntries(201, layer, frame);
    menu.push_back(std::move(filters));
    menu.push_back(Window::MenuEntry::line());
    menu.push_back(menuItem(u"貼り付け", [layer, frame] { EditCommand::pasteObject(layer, frame); },
        EditCommand::canPaste()));
    menu.push_back(menuItem(u"空のフレームを挿入", [frame] { EditCommand::insertNullFrame(frame); }));
    menu.push_back(Window::MenuEntry::line());
    // Without Ctrl the submenu and each of its entries are shown disabled.
    Window::MenuEntry select = menuItem(u"オブジェクト選択", {}, ctrl);
    select.submenu.push_back(menuItem(u"全てのオブジェクトを選択", [this] { selectAll(); }, ctrl));
    select.submenu.push_back(
        menuItem(u"現在のフレーム以降に開始するオブジェクトを選択", [this] { selectFromCursor(); }, ctrl));
    select.submenu.push_back(
        menuItem(u"現在のフレーム以前に終了するオブジェクトを選択", [this] { selectToCursor(); }, ctrl));
    menu.push_back(std::move(select));
    if (std::optional<Window::MenuEntry> plugins = pluginSubmenu(false))
        menu.push_back(std::move(*plugins));
    menu.push_back(Window::MenuEntry::line());
    owner.addWindowMenu(menu);
    return menu;
}

// The first file alone decides whether the drag is taken and whether a mark is drawn. Returning
// false refuses it.
bool EditLayerObjectControl::onFileDragOver(int32_t x, int32_t, Window::FileDropRecord& record)
{
    if (record.files.empty())
        return false;
    const std::u16string& file = record.files.front();
    if (!isRegularFile(file))
        return false;
    // A file nothing reads is taken too, without a place to go: its drop tells the user that
    // and names the file, where a refused drag would say nothing.
    auto* effects = Effect::EffectService::get();
    // Alias files are recognised without the effect service; while that service is missing, other
    // files get neither mark nor hint.
    if (!(isAliasFile(file) || (effects && effects->isObjectFile(file))))
        return true;
    // The frame is snapped by the same call as in dropFiles, so the mark shows where the drop
    // would land as long as the scene and view stay unchanged.
    drawPositionMark(snapFrame(scene(), view(), owner.tempoGrid != 0, view().frameAt(x)));
    Window::ToolTips::showDropHint(u"レイヤーに追加");
    return true;
}

void EditLayerObjectControl::onFileDragLeave() { restoreOverlay(); }

bool EditLayerObjectControl::onFileDrop(int32_t x, int32_t y, Window::FileDropRecord& record)
{
    // The mark is removed before the list is looked at, so it also goes when the drop is turned
    // down.
    restoreOverlay();
    // An empty list places nothing and installs nothing.
    if (record.files.empty())
        return false;
    // A file nothing can read ends the drop, and the drop reports that it failed.
    return dropFiles(record.files, x, y);
}

bool EditLayerObjectControl::dropFiles(const std::vector<std::u16string>& files, int32_t x, int32_t y)
{
    if (files.empty())
        return false;
    // The scene may be adjusted to the files here, so the view, frame and layer are worked out
    // only afterwards. Taken earlier, they could describe the scene as it was before.
    adjustSceneToDroppedFiles(files);
    auto& s = scene();
    const TimelineView v = view();
    const int32_t frame = snapFrame(s, v, owner.tempoGrid != 0, v.frameAt(x));
    int32_t layer = v.layerAt(std::max(0, y));
    return placeDroppedFiles(files, layer, frame);
}

} // namespace Component
