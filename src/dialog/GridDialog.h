#pragma once
// "グリッド(XY軸)の設定": the preview's XY grid of the current scene, its steps and its extra
// axes. On OK the scene takes the values and new scenes start from them.
#include "dialog/DialogTemplate.h"

namespace Dialog {

class GridDialog : public DialogTemplate {
public:
    // True on OK with the values stored.
    bool show();
};

} // namespace Dialog
