/*
 * Lists the objects under the cursor frame and keeps that list in step with the editor. Events
 * either lead to updateList, which collects the objects again and reuses or rebuilds the entries,
 * or only to redrawList when the listed objects cannot have changed. The five display fields are
 * bound to the settings section, filter the objects in isListed and are flipped from the options
 * menu. The entries refer back to this pane and its edit service, so the pane must outlive them.
 */
#include "component/ObjectListComponent.h"

#include <algorithm>

#include "component/ObjectButtonControl.h"
#include "component/PopupEntries.h"
#include "control/HeaderControls.h"
#include "control/ListItemControl.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "system/SettingService.h"
#include "system/Singleton.h"
#include "window/Menu.h"

namespace Component {

using Effect::EffectBase;

ObjectListComponent::ObjectListComponent()
    : WindowClientRenderTarget(u"オブジェクトリスト", "Window.object.list", System::StartupTables::objectListPlacement,
          Window::WindowClient::kDetachable),
      edit(Edit::EditService::get())
{
    acceptsContextMenu = true;
    static constexpr System::Config::IntMember<ObjectListComponent> kKeys[] = {
        {"DisplayVideoObject", &ObjectListComponent::displayVideoObject, 1},
        {"DisplayAudioObject", &ObjectListComponent::displayAudioObject, 1},
        {"DisplayControlObject", &ObjectListComponent::displayControlObject, 1},
        {"DisplayFilterObject", &ObjectListComponent::displayFilterObject, 1},
        {"DisplayMediaObject", &ObjectListComponent::displayMediaObject, 1},
    };
    // The fields are bound before the load, so that the section has somewhere to put the values it
    // reads.
    parameters = System::Config::bindInts(config, *this, kKeys);
    config.load(System::Config::userDocument());
    saver = std::make_unique<System::Config::SectionSaver>(config, System::Config::userDocument());

    listItemHeight = Setting::SettingService::get()->layout().findValue("ListItemHeight").toInt();
    header = std::make_unique<Control::TitleHeaderControl>(controls, 0, 0, 0, 0);
    header->anchorH = header->headerHeight;
    header->title = [] { return Window::menuText(u"オブジェクトリスト"); };
    // The list starts below the header, so the header must exist first to give its height.
    listControl = std::make_unique<Control::ListItemControl>(controls, 0, header->headerHeight, 0, 0);

    auto* events = Event::EventService::get();
    // Every transaction fires this; the list follows once per loop turn, after the change.
    events->addListener<Event::kObjectsChanged>(this, [this](const Event::ObjectRef&) { queuedUpdate.request(); });
    // A new frame or scene can put other objects under the cursor, so the list is collected again
    // at once. Selection and focus play no part in isListed, so their events only repaint.
    events->addListener<Event::kFrameChanged>(this, [this](int) { updateList(); });
    events->addListener<Event::kSceneChanged>(this, [this](int) { updateList(); });
    events->addListener<Event::kSelectionChanged>(this, [this] { redrawList(); });
    events->addListener<Event::kFocusObjectChanged>(this, [this](const Event::ObjectRef&) { redrawList(); });
    controls.updateLayout();
}

ObjectListComponent::~ObjectListComponent()
{
    // The listeners capture this pane and use listControl, so they are removed before anything
    // they reach is destroyed.
    Event::EventService::get()->removeListeners(this);
    listControl.reset();
    header.reset();
    collected.clear();
    saver.reset();
}

ObjectButtonControl* ObjectListComponent::entry(size_t index) const
{
    // The cast holds because updateList puts only ObjectButtonControl entries into the list. An
    // index past the end gives null.
    return index < listControl->items.size() ? static_cast<ObjectButtonControl*>(listControl->items[index].get())
                                             : nullptr;
}

size_t ObjectListComponent::entryCount() const { return listControl->items.size(); }

bool ObjectListComponent::isListed(const Edit::Object& object) const
{
    // The kind and the medium both come from the first effect, so an object without effects cannot
    // be classified and is left out.
    if (object.effects.empty())
        return false;
    const EffectBase& e = *object.effects.front();
    int32_t typeKey = 0;
    switch (e.type) {
    case EffectBase::kInput: typeKey = displayMediaObject; break;
    case EffectBase::kFilter: typeKey = displayFilterObject; break;
    case EffectBase::kControl: typeKey = displayControlObject; break;
    default: return false;
    }
    // Video with sound counts as video, and every other medium falls under the audio switch. Both
    // switches must be on: a filter object on video needs displayFilterObject and
    // displayVideoObject.
    const bool video = e.media == EffectBase::kVideo || e.media == EffectBase::kVideoAudio;
    return typeKey != 0 && (video ? displayVideoObject : displayAudioObject) != 0;
}

void ObjectListComponent::collectObjects()
{
    collected.clear();
    Edit::Scene& scene = *edit->getCurrentScene();
    const int32_t frame = scene.cursorFrame;
    // lastLayer is included, and each layer gives at most one object, so the entries follow the
    // layer order.
    for (int32_t i = 0; i <= scene.lastLayer; ++i) {
        auto object = scene.getLayerEntry(i).findObjectAtFrame(frame);
        if (object && isListed(*object))
            collected.push_back(std::move(object));
    }
}

void ObjectListComponent::updateList()
{
    collectObjects();
    // Only the count is compared, not the objects: going from three objects to three others reuses
    // all entries, while going from three to two discards them and creates two new ones.
    if (collected.size() == listControl->items.size()) {
        // Same length, same layout: only the entries' objects change.
        for (size_t k = 0; k < collected.size(); ++k)
            entry(k)->setObject(collected[k]);
        redrawList();
        return;
    } else {
        listControl->items.clear();
        for (const auto& object : collected) {
            listControl->items.push_back(
                std::make_unique<ObjectButtonControl>(*listControl, *this, object, listItemHeight));
            // The entry's link to its list is set by hand after it has been added.
            listControl->items.back()->list = listControl.get();
            ++created;
        }
    }
    // New entries need a layout before they are painted. The reuse path above skips this because
    // its entries keep their places.
    listControl->resize();
    redrawList();
}

void ObjectListComponent::redrawList()
{
    // Only the painting is skipped for a hidden or empty pane. updateList has already changed the
    // entries by then.
    if (isHidden() || clientRect.width <= 0 || clientRect.height <= 0)
        return;
    // The scope takes edges rather than a size: x = 10 with a width of 200 gives 10 and 210.
    DrawScope scope(*this, clientRect.x, clientRect.y, clientRect.x + clientRect.width,
        clientRect.y + clientRect.height, true);
    listControl->draw();
}

void ObjectListComponent::onContextMenu(int32_t, int32_t)
{
    std::vector<Window::MenuEntry> entries;
    // The target appends to this same vector, so the items built by the edit service and those
    // pushed here appear in the order of the calls.
    EntryMenuTarget target(entries);
    Edit::Scene& scene = *edit->getCurrentScene();
    if (scene.selection.objects.empty()) {
        // Without a selection the only edit offered is pasting, disabled while the object
        // clipboard is empty.
        entries.push_back(menuItem(u"貼り付け", [] { Edit::EditCommand::pasteObject(); }, !edit->objectClipboard.empty()));
    } else {
        edit->buildEditMenu(target);
        entries.push_back(Window::MenuEntry::line());
        // Needs at least two selected objects as well as the selection's layer range flag. The
        // separator is added only together with the item.
        if (scene.selection.objects.size() >= 2 && scene.selection.hasLayerRangeObject) {
            entries.push_back(menuItem(u"対象レイヤー範囲を調整", [] { Edit::EditCommand::adjustLayerRange(); }));
            entries.push_back(Window::MenuEntry::line());
        }
        edit->buildGroupMenu(target);
    }
    entries.push_back(Window::MenuEntry::line());
    addWindowMenu(entries);
    showPopup(entries);
}

void ObjectListComponent::addWindowMenu(std::vector<Window::MenuEntry>& menu)
{
    Window::MenuEntry options;
    options.text = Window::menuText(u"オプション");
    auto toggle = [this](const std::u16string& text, int32_t ObjectListComponent::*member) {
        // The check mark is fixed when the menu is built, but the action reads the field again
        // when chosen. Any value other than 0 turns to 0, and 0 turns to 1, after which the list
        // is filtered anew.
        return checkItem(text, this->*member != 0, [this, member] {
            this->*member = this->*member != 0 ? 0 : 1;
            updateList();
        });
    };
    options.submenu.push_back(toggle(u"メディアオブジェクトを表示する", &ObjectListComponent::displayMediaObject));
    options.submenu.push_back(toggle(u"フィルタオブジェクトを表示する", &ObjectListComponent::displayFilterObject));
    options.submenu.push_back(toggle(u"制御オブジェクトを表示する", &ObjectListComponent::displayControlObject));
    options.submenu.push_back(Window::MenuEntry::line());
    options.submenu.push_back(toggle(u"映像(画像)系のオブジェクトを表示する", &ObjectListComponent::displayVideoObject));
    options.submenu.push_back(toggle(u"音声系のオブジェクトを表示する", &ObjectListComponent::displayAudioObject));
    menu.push_back(std::move(options));
    // The base class appends its own entries last, so the options submenu stands above them.
    WindowClient::addWindowMenu(menu);
}

void ObjectListComponent::draw()
{
    drawPane(controls);
}

void ObjectListComponent::resize()
{
    // The header's fit gives the list's top edge, which must be set before updateLayout places the
    // controls.
    listControl->anchorY = header->fitPane(isFloating());
    controls.updateLayout();
}

void ObjectListComponent::setVisible(bool visible)
{
    // The base call comes first so that the redraw at the end of updateList tests the new
    // visibility.
    WindowClient::setVisible(visible);
    updateList();
}

void ObjectListComponent::recreateInstance()
{
    // The constructor does not fill the list. setVisible(true) does, through updateList, without
    // waiting for an event.
    System::Singleton<ObjectListComponent>::recreateInstance(
        "System::Singleton<class Component::ObjectListComponent>::recreateInstance",
        [](ObjectListComponent& pane) { pane.setVisible(true); });
}

} // namespace Component
