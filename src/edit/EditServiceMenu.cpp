// The context-menu entries the object list, the preview, the timeline and the scene list
// take from the edit service.
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/MenuTarget.h"

namespace Edit {

namespace {

struct MenuEntry {
    const char16_t* text;
    void (*action)();
    bool (*enabled)();
};

void appendEntries(MenuTarget& menu, const MenuEntry* first, const MenuEntry* last)
{
    for (const auto* entry = first; entry != last; ++entry) {
        const int command = menu.insertItem(entry->text, entry->action);
        if (!entry->enabled())
            menu.enableItem(command, false);
    }
}

} // namespace

void EditService::buildEditMenu(MenuTarget& menu)
{
    static const MenuEntry entries[] = {
        {u"切り取り", [] { EditCommand::cutObject(false); }, &EditCommand::canEditRange},
        {u"コピー", &EditCommand::copyObject, &EditCommand::canEditRange},
        {u"貼り付け", [] { EditCommand::pasteObject(); }, &EditCommand::canPaste},
        {u"削除", &EditCommand::deleteObject, &EditCommand::canEditRange},
        {u"複製", &EditCommand::duplicateObject, &EditCommand::canEditRange},
    };
    appendEntries(menu, std::begin(entries), std::end(entries));
}

void EditService::buildGroupMenu(MenuTarget& menu)
{
    static const MenuEntry entries[] = {
        {u"グループ化", &EditCommand::setGroup, &EditCommand::canSetGroup},
        {u"グループ解除", &EditCommand::clearGroup, &EditCommand::canClearGroup},
    };
    appendEntries(menu, std::begin(entries), std::end(entries));
}

void EditService::buildSceneMenu(const Scene& scene, MenuTarget& menu)
{
    // The actions run after the menu has closed: they find the service and the scene again
    // then, so a scene deleted meanwhile is left alone.
    const int32_t id = scene.id;
    auto withService = [](auto action) {
        return [action] {
            if (auto* service = EditService::get())
                action(*service);
        };
    };
    menu.insertItem(u"シーンを新規作成", withService([](EditService& s) { s.newScene(); }));
    const int remove = menu.insertItem(u"シーンを削除", withService([id](EditService& s) {
        if (s.getProject().getScene(id))
            s.deleteScene(id);
    }));
    const int duplicate =
        menu.insertItem(u"シーンを複製", withService([id](EditService& s) { s.duplicateScene(id); }));
    // The root scene is the project's frame: it can be neither deleted nor duplicated.
    if (id == 0) {
        menu.enableItem(remove, false);
        menu.enableItem(duplicate, false);
    }
    menu.insertSeparator();
    menu.insertItem(u"シーン名を変更", withService([id](EditService& s) { s.renameScene(id); }));
    menu.insertItem(u"シーンの設定", withService([id](EditService& s) {
        const auto target = s.getProject().getScene(id);
        if (!target)
            return;
        s.settingScene(id, {target->name, target->width, target->height, target->videoRate, target->videoScale,
                               target->audioRate});
    }));
}

} // namespace Edit
