#pragma once
// The file-type filters that the file items of the built-in effects offer in the file
// dialog. The items point at these strings, so the input service's filter strings are
// copied into them in place (start-up binds them and they follow every rebuild of the
// readers' tables); until then, and after, the video, audio and image items offer every
// file.
#include <string>

namespace Effect::FileFilters {

const std::u16string& video();
const std::u16string& audio();
const std::u16string& image();
const std::u16string& model();

// Empty texts give the catch-all filter back.
void setMediaFilters(const std::u16string& video, const std::u16string& audio, const std::u16string& image);

} // namespace Effect::FileFilters
