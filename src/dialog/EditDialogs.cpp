/*
 * Connects the edit service to the dialogs by filling its table of hooks, so the service can ask
 * for input without knowing the dialog classes. Each hook builds its dialog on the spot, sets the
 * title where it is given one, and reports whether the user confirmed. bindEditDialogs has to run
 * before a hook is called.
 */
#include "dialog/EditDialogs.h"

#include <algorithm>

#include "dialog/BackupDialog.h"
#include "dialog/DialogItemNumber.h"
#include "dialog/DialogItemText.h"
#include "dialog/FileDialog.h"
#include "dialog/FrameLengthDialog.h"
#include "dialog/InputDialogs.h"
#include "dialog/MessageBox.h"
#include "dialog/SceneDialog.h"
#include "effect/EffectService.h"
#include "system/FileName.h"

namespace Dialog {

// The lambdas capture nothing, so the hooks may be kept for as long as the service likes.
void bindEditDialogs(Edit::EditService::Hooks& hooks)
{
    using Values = Edit::EditService::SceneValues;
    hooks.sceneDialog = [](const std::u16string& title, Values& v, bool withName) {
        SceneDialog dialog;
        dialog.title = title;
        // Without withName a null pointer takes the place of the name; the other values are passed
        // either way.
        return dialog.show(withName ? &v.name : nullptr, &v.width, &v.height, &v.rate, &v.scale, &v.audioRate);
    };
    hooks.inputString = [](const std::u16string& title, std::u16string& text) {
        InputStringDialog dialog;
        dialog.title = title;
        // The row is required, so an empty text is refused and a true result comes with a
        // non-empty one.
        auto* row = dialog.addText(text, true);
        if (!dialog.create())
            return false;
        // Written only after OK, so cancelling keeps the caller's text.
        text = row->text;
        return true;
    };
    hooks.backupSettingDialog = [](const std::u16string& title, Edit::EditService::BackupSettings& values) {
        BackupDialog dialog;
        dialog.title = title;
        return dialog.show(values);
    };
    hooks.inputNumber = [](const std::u16string& title, const std::u16string& label, double& value) {
        InputNumberDialog dialog;
        dialog.title = title;
        // The limits are those of a 32-bit signed integer, although the value is a double and may
        // have a fraction.
        auto* row = dialog.addNumber(label, value, -2147483648.0, 2147483647.0);
        if (!dialog.create())
            return false;
        value = row->value;
        return true;
    };
    hooks.aliasDialog = [](const std::u16string& title, std::u16string& name, std::u16string& label) {
        InputNameLabelDialog dialog;
        dialog.title = title;
        // The labels the menus already have, offered as the folder.
        std::vector<std::u16string> labels;
        // Without an effect service the list stays empty and the dialog still opens. The labels
        // are copied, so the choices do not depend on the service's strings.
        if (auto* effects = Effect::EffectService::get())
            for (const std::u16string* existing : effects->getEffectLabels())
                labels.push_back(*existing);
        // The folder keeps "\" between its names, as every menu label does.
        return dialog.inputNameAndLabel(u"エイリアス名", name, label, labels, true);
    };
    hooks.frameLengthDialog = [](const std::u16string& title, int32_t& frames) {
        auto* edit = Edit::EditService::get();
        const auto& scene = edit ? edit->getCurrentScene() : nullptr;
        FrameLengthDialog dialog;
        dialog.title = title;
        // Without a current scene the length is worked out at a rate of 30 and a scale of 1.
        return dialog.show(scene ? scene->videoRate : 30, scene ? scene->videoScale : 1, frames);
    };
    hooks.saveFileDialog = [](const std::u16string& initial) -> std::optional<std::u16string> {
        // The dialog edits a copy because initial is const. A cancelled dialog gives nullopt,
        // which the caller can tell from a path.
        std::u16string path = initial;
        if (!showSaveFileDialog(path, System::FileName::projectFilter(), u"", nullptr, true, kOverwritePrompt))
            return std::nullopt;
        return path;
    };
    hooks.askOkCancel = [](const std::u16string& text) { return showConfirm(text); };
}

} // namespace Dialog
