/*
 * Plays back a list of scripted steps, one per pass through the main loop. start posts runNext,
 * which performs one step and posts itself again, so next is the only record of progress. While an
 * export runs, the timer brings runNext back and no step is taken. When the list is used up, a
 * marker task goes through the frame worker once, and the pass it posts closes the main window.
 */
#include "menu/AutomationSteps.h"

#include "component/PreviewEditComponent.h"
#include "menu/MenuBase.h"
#include "platform/ui/Application.h"
#include "platform/ui/AutomationAnswers.h"
#include "platform/ui/InputMessage.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/MenuPath.h"
#include "platform/ui/TopWindow.h"
#include "plugin/OutputService.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "window/WindowService.h"

namespace Menu {
namespace {

constexpr const char* kPlace = "Menu::AutomationSteps";
constexpr uint32_t kExportPollMs = 50;

std::u16string joined(const std::vector<std::u16string>& labels)
{
    std::u16string path;
    // The separator depends on the text so far, not on the position: {"A", "B"} gives "A>B", and
    // an empty first label leaves no leading ">".
    for (const auto& label : labels)
        path += (path.empty() ? u"" : u">") + label;
    return path;
}

// The files go to the middle of the preview pane through the main window's input, as a
// drop from a file manager would.
void dropOnPreview(const std::vector<std::u16string>& files)
{
    auto* window = Window::WindowService::get();
    auto* preview = System::Singleton<Component::PreviewEditComponent>::get();
    // The message is sent to the main window at a point taken from the pane's rectangle, so a
    // hidden or floating pane offers no place to drop on.
    if (!window || !preview || preview->isHidden() || preview->isFloating()) {
        System::Log::warn(kPlace, "automation drop: no docked preview pane");
        return;
    }
    Platform::InputMessage message;
    message.kind = Platform::InputKind::FileDrop;
    // The centre of the pane: with x 300 and width 800 the drop lands at 700.
    message.x = preview->clientRect.x + preview->clientRect.width / 2;
    message.y = preview->clientRect.y + preview->clientRect.height / 2;
    message.files = files;
    Window::WindowService::commonInput(window->mainWindowHandle(), message);
}

bool exporting()
{
    // Without an output service nothing counts as exporting, so the run goes on.
    auto* output = Plugin::OutputService::get();
    return output && output->isExporting();
}

} // namespace

void AutomationSteps::start()
{
    // An empty list must stop here: runNext would take it for a finished run and close the window.
    if (!Platform::Application::automationMode() || Platform::AutomationAnswers::instance().steps().empty())
        return;
    Platform::postToMainThread([this] { runNext(); });
}

// Entered from a posted call, from the timer and from the marker task's post. The callbacks hold a
// plain this, so the object must outlive them.
void AutomationSteps::runNext()
{
    // Tested before the end of the list as well, so an export begun by the last step holds back
    // the closing.
    if (exporting()) {
        if (!wait.isSet())
            wait.set(kExportPollMs, [this] { runNext(); });
        return;
    }
    // A timer left set could call runNext beside the posted call, and two chains would then take
    // steps from the same list.
    wait.clear();
    const auto& steps = Platform::AutomationAnswers::instance().steps();
    if (next >= steps.size()) {
        // Frames the steps asked for (a copy to the clipboard, a preview) are rendered and
        // handed over before the window closes: a marker queued behind them posts the close.
        auto* render = Render::RenderService::get();
        // rendersDone lets the marker be queued once; the pass that it posts skips this block and
        // closes the window.
        if (!rendersDone && render && render->videoWorker().frameWorker().isRunning()) {
            rendersDone = true;
            render->videoWorker().frameWorker().addTask(Render::kOneOffTask,
                [this] { Platform::postToMainThread([this] { runNext(); }); });
            return;
        }
        if (auto* window = Window::WindowService::get())
            window->close();
        return;
    }
    // next advances before the step runs, so a step that ends in a warning is passed over and not
    // tried again.
    const Platform::AutomationStep& step = steps[next++];
    QWidget* menuBar = bar.widget();
    switch (step.kind) {
    case Platform::AutomationStep::Kind::Menu:
        // guarded returns a callable, hence the call at the end.
        MenuBase::guarded([&] {
            switch (Platform::chooseMenuPath(menuBar, step.labels)) {
            case Platform::MenuPathResult::NotFound:
                System::Log::warnWide(kPlace, u"automation menu not found [" + joined(step.labels) + u"]");
                break;
            case Platform::MenuPathResult::Disabled:
                System::Log::warnWide(kPlace, u"automation menu disabled [" + joined(step.labels) + u"]");
                break;
            case Platform::MenuPathResult::Chosen: break;
            }
        })();
        break;
    case Platform::AutomationStep::Kind::Key: {
        auto* window = Window::WindowService::get();
        QWidget* target = window && window->mainWindowHandle() ? window->mainWindowHandle()->widget() : nullptr;
        if (!Platform::pressKey(target, step.key))
            System::Log::warnWide(kPlace, u"automation key not known [" + step.key + u"]");
        break;
    }
    case Platform::AutomationStep::Kind::Drop:
        MenuBase::guarded([&] { dropOnPreview(step.labels); })();
        break;
    case Platform::AutomationStep::Kind::Show: {
        std::vector<std::u16string> lines;
        if (!Platform::describeMenu(menuBar, step.labels, lines)) {
            System::Log::warnWide(kPlace, u"automation menu not found [" + joined(step.labels) + u"]");
            break;
        }
        std::u16string text = u"automation menu [" + joined(step.labels) + u"]";
        for (const auto& line : lines)
            text += u"\n" + line;
        System::Log::infoWide(kPlace, text);
        break;
    }
    }
    // Posting instead of looping returns to the main loop between steps.
    Platform::postToMainThread([this] { runNext(); });
}

} // namespace Menu
