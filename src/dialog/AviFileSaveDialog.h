#pragma once
// The two settings of the built-in AVI writer: the video pixel format and the audio sample
// format, each a fixed list of names. The stored names are always the untranslated ones.
#include <string>

#include "dialog/DialogTemplate.h"

namespace Dialog {

class AviFileSaveDialog : public DialogTemplate {
public:
    static constexpr const char16_t* kVideoChoices[] = {u"RGB24bit", u"RGBA32bit", u"YUY2"};
    static constexpr const char16_t* kAudioChoices[] = {u"PCM16bit", u"PCM(float)32bit"};

    // title: the writer's name; owner: the save dialog's strip, so it stays above it.
    // True on OK with both names replaced by the chosen ones.
    bool show(QWidget* owner, std::u16string& video, std::u16string& audio);
};

} // namespace Dialog
