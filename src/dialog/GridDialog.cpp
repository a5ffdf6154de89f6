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
    Edit::Scene& scene = *edit->getCurrentScene();
    auto* width = addInteger(u"横幅", scene.gridWidth, 8, 10000);
    auto* height = addInteger(u"縦幅", scene.gridHeight, 8, 10000);
    auto* xs = addLabeledText(u"任意X軸", System::Utf8ToWide(Edit::IntList::toText(scene.gridX)));
    auto* ys = addLabeledText(u"任意Y軸", System::Utf8ToWide(Edit::IntList::toText(scene.gridY)));
    if (!create())
        return false;
    // Ending the transaction repaints what shows the grid.
    Edit::UpdateSection section;
    edit->beginEdit(section);
    section.objectChanged = true;
    scene.gridX = Edit::IntList::fromText(xs->text);
    scene.gridY = Edit::IntList::fromText(ys->text);
    scene.gridWidth = width->value;
    scene.gridHeight = height->value;
    if (auto* settings = Setting::SettingService::get()) {
        // The lists as read, so an unreadable tail is not kept for new scenes either.
        settings->edit().gridX = System::Utf8ToWide(Edit::IntList::toText(scene.gridX));
        settings->edit().gridY = System::Utf8ToWide(Edit::IntList::toText(scene.gridY));
        settings->edit().gridWidth = scene.gridWidth;
        settings->edit().gridHeight = scene.gridHeight;
    }
    return true;
}

} // namespace Dialog
