#pragma once
// The movie input's rows in the settings pane: the playback position in frames while
// "DisplayPositionByFrame" is on, and the "YUVの設定" icon on its file row's header for
// files of YUY2 or YC48 frames. Bound at start-up: the pane does not know the input's class.
#include "app/ProgramLists.h"

namespace App {

[[nodiscard]] Binding bindMovieSettingRows();

} // namespace App
