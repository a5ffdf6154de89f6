#pragma once
// How the render engine joins the services around it: the edit service stops playback
// before an edit and clears the caches' scene entries before a scene switch, the window
// service stops playback before a modal dialog, and the caches render scene sources on the
// render workers and roll their per-frame statistic at each frame's start.
#include "app/ProgramLists.h"

namespace Cache {
class CacheService;
}
namespace Edit {
class EditService;
}
namespace Render {
class RenderService;
}
namespace Window {
class WindowService;
}

namespace App {

[[nodiscard]] Binding bindSceneSwitch(Edit::EditService& edit, Cache::CacheService& caches);
[[nodiscard]] Binding bindPlayback(Edit::EditService& edit, Window::WindowService& window, Render::RenderService& render);
[[nodiscard]] Binding bindCacheScenes(Cache::CacheService& caches, Edit::EditService& edit, Render::RenderService& render);

} // namespace App
