/*
 * Asks for the two camera grid values and stores them in the current scene and, when there is a
 * settings service, in the edit settings. Nothing is written until create() returns true; the edit
 * is then begun before the scene changes.
 */
#include "dialog/GridCameraDialog.h"

#include "dialog/DialogItemNumber.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "system/SettingService.h"

namespace Dialog {

bool GridCameraDialog::show()
{
    auto* edit = Edit::EditService::get();
    if (!edit || !edit->getCurrentScene())
        return false;
    Edit::Scene& scene = *edit->getCurrentScene();
    auto* step = addNumber(u"表示間隔", scene.gridStep, 1.0, 10000.0);
    auto* range = addNumber(u"表示範囲", scene.gridRange, 10.0, 100000.0);
    if (!create())
        return false;
    // The camera redraws its grid and the time window shows the new values.
    Edit::UpdateSection section;
    edit->beginEdit(section);
    section.objectChanged = true;
    section.refreshTimeSetting = true;
    scene.gridStep = float(step->value);
    scene.gridRange = float(range->value);
    if (auto* settings = Setting::SettingService::get()) {
        // Copied from the scene's floats, not from the rows, so that both hold the same numbers.
        settings->edit().gridStep = scene.gridStep;
        settings->edit().gridRange = scene.gridRange;
    }
    return true;
}

} // namespace Dialog
