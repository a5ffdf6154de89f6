#include "dialog/GridDialog.h"

#include "dialog/DialogItemNumber.h"
#include "dialog/DialogItemText.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "system/SettingService.h"
#include "system/Text.h"

namespace Dialog {

bool GridDialog::show()
{
    auto* edit = Edit::EditService::get();
    if (!edit || !edit->getCurrentScene())
        return false;
    const Edit::Scene& scene = *edit->getCurrentScene();
    auto* width = addInteger(u"横幅", scene.gridWidth, 8, 10000);
    auto* height = addInteger(u"縦幅", scene.gridHeight, 8, 10000);
    auto* axesX = addLabeledText(u"任意X軸", System::Utf8ToWide(Edit::IntList::toText(scene.gridX)));
    auto* axesY = addLabeledText(u"任意Y軸", System::Utf8ToWide(Edit::IntList::toText(scene.gridY)));
    if (!create())
        return false;
    Edit::UpdateSection section;
    edit->beginEdit(section);
    // The scene may have changed while the dialog was open; the current one takes the values.
    const Edit::SceneRef& target = edit->getCurrentScene();
    if (!target)
        return false;
    target->gridX = Edit::IntList::fromText(axesX->text);
    target->gridY = Edit::IntList::fromText(axesY->text);
    target->gridWidth = width->value;
    target->gridHeight = height->value;
    if (auto* settings = Setting::SettingService::get()) {
        // The lists as read, so that a tail that is no number is not kept for new scenes.
        auto& defaults = settings->edit();
        defaults.gridX = System::Utf8ToWide(Edit::IntList::toText(target->gridX));
        defaults.gridY = System::Utf8ToWide(Edit::IntList::toText(target->gridY));
        defaults.gridWidth = width->value;
        defaults.gridHeight = height->value;
    }
    section.sceneChanged = true;
    section.objectChanged = true;
    return true;
}

} // namespace Dialog
