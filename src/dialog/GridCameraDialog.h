#pragma once
// "グリッド(カメラ制御)の設定": the spacing and extent of the camera grid of the current scene.
// On OK the scene takes them and new scenes start from them.
#include "dialog/DialogTemplate.h"

namespace Dialog {

class GridCameraDialog : public DialogTemplate {
public:
    // True on OK with the values stored.
    bool show();
};

} // namespace Dialog
