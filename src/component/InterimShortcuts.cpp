/*
 * Binds five key commands to the undo service, the edit service and the movie player. The shortcut
 * service must exist when registration runs, or nothing is registered. The other services are
 * looked up at each key press, so one that is null at that moment turns its key into a no-op.
 */
#include "component/InterimShortcuts.h"

#include "edit/EditService.h"
#include "edit/Scene.h"
#include "platform/ui/InputMessage.h"
#include "render/MoviePlayer.h"
#include "render/RenderService.h"
#include "undo/UndoService.h"
#include "window/ShortcutService.h"

namespace Component {

namespace {

void stepFrame(int32_t step)
{
    // The step is relative to the current scene's cursor: with cursorFrame 10, a step of -1 asks
    // for frame 9.
    if (auto* edit = Edit::EditService::get())
        edit->setCurrentFrame(edit->getCurrentScene()->cursorFrame + step);
}

} // namespace

void registerInterimShortcuts()
{
    auto* shortcuts = Window::ShortcutService::get();
    if (!shortcuts)
        return;
    using Window::Shortcut;
    namespace Key = Platform::VirtualKey;
    shortcuts->registerCommand(u"編集:元に戻す", Shortcut::kCtrl | 'Z', [] {
        if (auto* undo = Undo::UndoService::get(); undo && undo->canUndo())
            undo->undo();
    });
    shortcuts->registerCommand(u"編集:やり直し", Shortcut::kCtrl | Shortcut::kShift | 'Z', [] {
        if (auto* undo = Undo::UndoService::get(); undo && undo->canRedo())
            undo->redo();
    });
    shortcuts->registerCommand(u"編集:次のフレームに移動", Key::kRight, [] { stepFrame(1); });
    shortcuts->registerCommand(u"編集:前のフレームに移動", Key::kLeft, [] { stepFrame(-1); });
    shortcuts->registerCommand(u"表示:プレビュー再生・一時停止", Key::kSpace, [] {
        auto* render = Render::RenderService::get();
        if (!render)
            return;
        auto& player = render->moviePlayer();
        // One key toggles, so the player's state at the press picks the branch.
        if (player.isPlaying())
            player.stop(false);
        else
            player.play(false);
    });
}

} // namespace Component
