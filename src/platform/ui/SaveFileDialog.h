#pragma once
// Small choices of the writers: a dialog of setting rows (their menu of choices is a popup menu).
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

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
