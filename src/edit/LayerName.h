#pragma once
// The name a layer is shown by: its own, else "Layer" (in the language file's words) and its
// number counted from 1, as the timeline, the panes and the preview's handles all show it.
#include <cstdint>
#include <string>

namespace Edit {

std::u16string getLayerName(const std::u16string& name, int32_t index);

} // namespace Edit
