#pragma once
// The preview grid of the current scene: the spacing of its lines and the extra X and Y axes.
// The values also become the defaults of new scenes.
#include "dialog/DialogTemplate.h"

namespace Dialog {

class GridDialog : public DialogTemplate {
public:
    // True on OK with the values stored in the scene and the settings.
    bool show();
};

// The tempo grid of the timeline: its caller gives the rows and reads them back.
class GridTempDialog : public DialogTemplate {};

} // namespace Dialog
