/*
 * Lets the user pick one of the project's scenes for an item that stores just a scene id. The
 * header button builds the menu afresh on each click, and a pick goes through selectScene into the
 * item inside an edit. The text beside it is looked up from the id on each reload and not stored
 * with the item.
 */
#include "component/EffectItemSceneControl.h"

#include "component/PopupEntries.h"
#include "edit/EditService.h"
#include "edit/Project.h"
#include "edit/Scene.h"
#include "window/ToolTips.h"

namespace Component {

EffectItemSceneControl::EffectItemSceneControl(EffectSetting& block,
    const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& bound)
    : EffectItemControl(block, effect, bound, rowHeight())
{
    header = std::make_unique<Control::TextButtonControl>(*content, 0, 0, labelWidth, 0);
    header->caption = bound.getDisplayName();
    header->action = [this](Control::ButtonControl&) { showSceneMenu(); };
    // The scene input attaches the scene's information to the hover of the name.
    value = std::make_unique<RowHoverPart<Control::TextControl>>(*this, *content, labelWidth + margin, 0, 0, 0,
        u"", Control::TextControl::kLeftEllipsis);
    reload();
}

EffectItemSceneControl::~EffectItemSceneControl()
{
    value.reset();
    header.reset();
}

std::u16string EffectItemSceneControl::sceneText(int32_t id)
{
    // 0 stands for no choice and is answered before the project is asked, so the root scene's name
    // never shows here.
    if (id == 0)
        return Effect::EffectItem::displayText(u"未選択");
    auto* edit = Edit::EditService::get();
    const Edit::SceneRef scene = edit ? edit->getProject().getScene(id) : nullptr;
    if (scene && !scene->name.empty())
        return scene->name;
    // Also reached when the id has no scene in the project or there is no edit service, so a
    // dangling id still shows a name.
    return Edit::Scene::getDefaultName(id);
}

void EffectItemSceneControl::reload()
{
    if (item)
        value->text = sceneText(item->value);
}

std::vector<Window::MenuEntry> EffectItemSceneControl::sceneMenu()
{
    std::vector<Window::MenuEntry> entries;
    auto* edit = Edit::EditService::get();
    if (!edit || !item)
        return entries;
    // May be null; then only the root scene is left out.
    const auto& current = edit->getCurrentScene();
    for (const auto& scene : edit->getProject().getScenes()) {
        // The root scene cannot be chosen, and the object's own scene would contain itself.
        if (scene->id == 0 || (current && scene->id == current->id))
            continue;
        Window::MenuEntry e;
        e.text = scene->name.empty() ? Edit::Scene::getDefaultName(scene->id) : scene->name;
        e.checked = scene->id == item->value;
        // The id is captured by value, because the action runs long after the loop's scene
        // reference has ended.
        e.action = [this, id = scene->id] { selectScene(id); };
        entries.push_back(std::move(e));
    }
    return entries;
}

void EffectItemSceneControl::showSceneMenu()
{
    const auto entries = sceneMenu();
    // Also empty when the service or the item is missing, and the same tip shows then.
    if (entries.empty()) {
        Window::ToolTips::showAtCursor(u"シーンを追加すると表示されます", 3000);
        return;
    }
    showPopup(entries);
}

void EffectItemSceneControl::selectScene(int32_t id)
{
    if (!item)
        return;
    writeOwn([this, id] { item->value = id; }, true);
}

} // namespace Component
