#pragma once
// The file-type filters that the file items of the built-in effects offer in the file
// dialog. The media readers' own extension lists replace the catch-all filter of the
// video, audio and image items once the input service publishes them.
#include <string>

namespace Effect::FileFilters {

const std::u16string& video();
const std::u16string& audio();
const std::u16string& image();
const std::u16string& model();

} // namespace Effect::FileFilters
