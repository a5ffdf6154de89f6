#pragma once
// "キャッシュサイズの設定": the sizes of the media caches, the open input files kept and the
// playback buffering time. The dialog edits the values; the caller applies them.
#include <cstdint>

#include "dialog/DialogTemplate.h"

namespace Dialog {

class CacheSizeDialog : public DialogTemplate {
public:
    struct Values {
        int32_t image = 768, audio = 64, waveform = 64, model = 64, vram = 384; // MB
        int32_t fileHandleMax = 20;
        int32_t bufferTime = 500; // ms
    };

    // installedMemory: the upper bound of the memory caches, in MB. True on OK with the
    // values edited; Cancel leaves them as they were.
    bool show(Values& values, int32_t installedMemory);
};

} // namespace Dialog
