#pragma once
// The save dialog of the exports: Qt's own widget file dialog (not the desktop's), so that
// a row can sit under it with a text of what will be written and a button that opens the
// writer's settings. In automation mode nothing is shown: the title is logged, the first
// dialog of the process answers the path in TARVOK2_AUTOMATION_SAVE and every later one
// (or all of them when it is unset) answers Cancel.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

struct SaveFileRequest {
    std::u16string title;
    // (label, patterns such as "*.png;*.jpg")
    std::vector<std::pair<std::u16string, std::u16string>> filters;
    // Added when the typed name has no extension; empty: none.
    std::u16string defaultExtension;
    bool overwritePrompt = true;
    // The setting row, shown when settingButton is not empty; the button runs onSetting
    // and the row shows the text it returns.
    std::u16string settingText;
    std::u16string settingButton;
    std::function<std::u16string()> onSetting;
};

// The chosen path, or none on Cancel.
std::optional<std::u16string> showSaveFileDialog(const SaveFileRequest& request);

// One menu at the mouse pointer; the index of the chosen item, or -1. checked: the item
// shown with a radio mark (-1: none). In automation mode nothing is chosen.
int showChoiceMenu(const std::vector<std::u16string>& items, int checked = -1);

// One row of a small settings dialog: a choice among texts, or an integer in a range
// when there are no choices.
struct SettingRow {
    std::u16string label;
    std::vector<std::u16string> choices;
    int value = 0;
    int minimum = 0;
    int maximum = 0;
};
// OK stores the edited values in the rows and answers true. Automation: Cancel.
bool showSettingRows(const std::u16string& title, std::vector<SettingRow>& rows);

} // namespace Platform
