#pragma once
// The settings of a project or a scene: name, picture size, frame rate and sampling rate;
// a row for each value given.
#include <cstdint>
#include <string>

#include "dialog/DialogTemplate.h"

namespace Dialog {

class SceneDialog : public DialogTemplate {
public:
    // rate and scale go together (the frame rate); true on OK with every given value
    // written back.
    bool show(std::u16string* name, int32_t* width, int32_t* height, int32_t* rate, int32_t* scale,
        int32_t* audioRate);
};

} // namespace Dialog
