#pragma once
// What effects add to their rows in the settings pane, for effects whose classes the pane
// does not know. Bound at start-up:
// - the information hover: the file row of the inputs that read files, of the script-file
//   kinds and of filter plugins, and the scene row of the scene input, tell about their
//   media while the mouse rests on them, in the program's tooltip;
// - the movie input's playback position in frames while "DisplayPositionByFrame" is on,
//   and the "YUVの設定" icon on its file row's header for files of YUY2 or YC48 frames.
#include "app/ProgramLists.h"

namespace App {

[[nodiscard]] Binding bindEffectRowHooks();

} // namespace App
