#pragma once
// The program's one tooltip window: plain text only (it shows file names, media details and
// plugin texts, none of which may be read as markup), at most 1023 characters, broken only
// at its own line breaks, placed at a desktop point and kept on the desktop horizontally.
#include <string>

class QWidget;

namespace Platform {

void showToolTipAt(int x, int y, const std::u16string& text);
void hideToolTipWindow();
bool toolTipVisible();
std::u16string toolTipText();
// How often the shown text changed (the same text twice changes nothing).
int toolTipTextChanges();
QWidget* toolTipWidget();

} // namespace Platform
