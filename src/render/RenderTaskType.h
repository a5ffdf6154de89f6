#pragma once
// The kinds of frame request, which are also their keys in a frame worker's queue.
#include <cstdint>

namespace Render {

enum RenderTaskType : int32_t {
    kPreviewTask = 1,  // the preview: a newer request replaces a waiting one; fills the handle list
    kPlaybackTask = 2, // playback: a video frame behind the playback position is skipped
    kOneOffTask = 3,   // copy image, export: never replaced
};

} // namespace Render
