#pragma once
// The import of legacy object files (plo): a whole timeline in the old form, read in the
// legacy code page and converted to the current effects on the way.
#include <string>
#include <string_view>

namespace Edit {

class Scene;

namespace ProjectConvert {
// Fills a scene from the file; throws for file-level errors. True when every object loaded.
bool loadSceneFromPlo(Scene& scene, const std::u16string& path);
// An old number-item text in the current form.
std::string convertTrackMode(std::string_view text);
} // namespace ProjectConvert

} // namespace Edit
