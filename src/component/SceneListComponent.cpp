/*
 * Shows the project's scenes as a sorted list under a title header and lets the user add, reorder
 * or import them. The list is never patched: a scene change event or a visibility change makes
 * updateList() throw away all entries and build them again from the project. Order lives in the
 * scenes, so a rebuild keeps what swapEntries() has set. Edits go through the edit service, and
 * entries reach back to this pane for swaps and menus.
 */
#include "component/SceneListComponent.h"

#include <algorithm>

#include "component/PopupEntries.h"
#include "component/SceneButtonControl.h"
#include "control/HeaderControls.h"
#include "control/ListItemControl.h"
#include "edit/EditService.h"
#include "edit/Project.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectService.h"
#include "system/FileName.h"
#include "system/SettingService.h"
#include "system/Singleton.h"
#include "undo/UndoService.h"
#include "window/Menu.h"
#include "window/ToolTips.h"
#include "window/WindowService.h"

namespace Component {

SceneListComponent::SceneListComponent()
    : WindowClientRenderTarget(u"シーンリスト", "Window.scene.list", System::StartupTables::sceneListPlacement,
          Window::WindowClient::kDetachable),
      edit(Edit::EditService::get())
{
    acceptsContextMenu = true;
    acceptsFileDrop = true;
    // The height has to be read before the first updateList() below, which passes it to each
    // entry.
    listItemHeight = Setting::SettingService::get()->layout().findValue("ListItemHeight").toInt();
    header = std::make_unique<Control::TitleHeaderControl>(controls, 0, 0, 0, 0);
    header->anchorH = header->headerHeight;
    header->title = [] { return Window::menuText(u"シーンリスト"); };
    listControl = std::make_unique<Control::ListItemControl>(controls, 0, header->headerHeight, 0, 0);
    Event::EventService::get()->addListener<Event::kSceneChanged>(this, [this](int) { updateList(); });
    controls.updateLayout();
    updateList();
}

SceneListComponent::~SceneListComponent()
{
    // The listener calls updateList(), which uses listControl, so it is removed before the
    // controls go.
    Event::EventService::get()->removeListeners(this);
    listControl.reset();
    header.reset();
}

SceneButtonControl* SceneListComponent::entry(size_t index) const
{
    // The static cast holds because updateList() puts only SceneButtonControl objects in the list.
    // An index past the end gives null.
    return index < listControl->items.size() ? static_cast<SceneButtonControl*>(listControl->items[index].get())
                                             : nullptr;
}

size_t SceneListComponent::entryCount() const { return listControl->items.size(); }

void SceneListComponent::updateList()
{
    // This destroys every entry, so a caller running inside an entry's handler must not touch that
    // entry afterwards.
    listControl->items.clear();
    for (const auto& scene : edit->getProject().getScenes())
        listControl->items.push_back(std::make_unique<SceneButtonControl>(*listControl, *this, scene, listItemHeight));
    // Entries need this link to find their neighbours; without it onMouseDrag() returns at once.
    for (auto& item : listControl->items)
        item->list = listControl.get();
    // The sort is stable, so scenes with equal order keep their project order: orders 0, 2, 1, 1
    // become 0, 1, 1, 2 with the two 1s as they were.
    std::stable_sort(listControl->items.begin(), listControl->items.end(),
        [](const auto& a, const auto& b) { return a->getOrder() < b->getOrder(); });
    // The list keeps its scroll offset (clamped to the new height).
    listControl->resize();
    // A hidden pane is not drawn here; setVisible() runs the whole update again when it is shown.
    if (!isHidden())
        draw();
}

void SceneListComponent::swapEntries(SceneButtonControl& entry, SceneButtonControl& other)
{
    // Both sides are tested because the dragged entry knows only about itself, and its neighbour
    // may be the root scene, which keeps its place.
    if (!entry.canSwap() || !other.canSwap())
        return;
    Edit::UpdateSection section;
    edit->beginEdit(section);
    listControl->swapItems(entry, other);
    // The swap changes the project's saved order, so the project is marked as modified, if there
    // is an undo service.
    if (auto* undo = edit->getUndoService())
        undo->setModified(true);
    edit->endEdit(section);
}

void SceneListComponent::onContextMenu(int32_t, int32_t)
{
    std::vector<Window::MenuEntry> entries;
    // The menu action captures the service alone and so does not depend on this pane.
    Edit::EditService* service = edit;
    entries.push_back(menuItem(u"シーンを新規作成", [service] { service->newScene(); }));
    entries.push_back(Window::MenuEntry::line());
    addWindowMenu(entries);
    showPopup(entries);
}

bool SceneListComponent::onFileDragOver(int32_t, int32_t, Window::FileDropRecord& record)
{
    if (record.files.empty())
        return false;
    // Only the first of several dropped files counts, here and in onFileDrop().
    const std::u16string& path = record.files.front();
    const std::u16string extension = System::FileName::getExtension(path);
    bool accept = extension == u"plo";
    // A text file makes a text object elsewhere, never a scene.
    if (!accept && extension != u"txt")
        if (auto* effects = Effect::EffectService::get())
            accept = effects->isObjectFile(path);
    if (accept) {
        Window::ToolTips::showDropHint(u"シーンを作成");
    }
    record.accepted = accept;
    return accept;
}

bool SceneListComponent::onFileDrop(int32_t, int32_t, Window::FileDropRecord& record)
{
    if (record.files.empty())
        return false;
    const std::u16string path = record.files.front();
    // A plo file is loaded as a scene, while another file has a scene created from it; the result
    // is passed back as success or failure.
    if (System::FileName::getExtension(path) == u"plo")
        return edit->loadPloScene(path);
    return edit->createSceneFromFile(path);
}

void SceneListComponent::draw()
{
    drawPane(controls);
}

void SceneListComponent::resize()
{
    // The header is fitted first because its result is the list's new top, and the layout is then
    // computed from that anchor.
    listControl->anchorY = header->fitPane(isFloating());
    controls.updateLayout();
}

void SceneListComponent::setVisible(bool visible)
{
    // The base class goes first, since updateList() asks isHidden() whether to draw.
    WindowClient::setVisible(visible);
    updateList();
}

void SceneListComponent::recreateInstance()
{
    System::Singleton<SceneListComponent>::recreateInstance(
        "System::Singleton<class Component::SceneListComponent>::recreateInstance",
        [](SceneListComponent& pane) { pane.setVisible(true); });
}

} // namespace Component
