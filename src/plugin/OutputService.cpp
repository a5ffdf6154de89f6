/*
 * Runs one export at a time, from the choice of a writer to the clean-up after it. outputFile lets
 * the writer make a job, and startJob queues its save() on the output worker, locks the interface
 * and starts the progress timer. When save() ends, the worker posts an event that brings control
 * to outputFileEnd, which drains the render workers, unlocks the interface and reports the result.
 * The job pointer marks an export as running from startJob until outputFileEnd lets go of it, so
 * outputFile, showProgress and confirmCancel test it first.
 */
#include "plugin/OutputService.h"

#include <chrono>
#include <cstdlib>
#include <exception>

#include "cache/FreedMemory.h"
#include "dialog/FileDialog.h"
#include "edit/EditService.h"
#include "platform/ui/Application.h"
#include "platform/ui/InputLock.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Notification.h"
#include "window/NotifyBalloon.h"
#include "platform/ui/PopupMenu.h"
#include "plugin/AviFileWriter.h"
#include "plugin/ImageFileWriter.h"
#include "plugin/PluginKinds.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderSeams.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/EventPost.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/ExceptionBox.h"
#include "system/Log.h"
#include "system/Text.h"
#include "window/MainFooter.h"
#include "window/WindowService.h"

namespace Plugin {
namespace {

int64_t tickCount()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

OutputService::OutputService()
    : readAhead(std::make_unique<OutputReadAhead>()), worker(std::make_unique<Worker::WorkerThread>("OutputFileWorker"))
{
    // The handler captures this, so the destructor takes it out before anything else.
    if (eventService)
        eventService->setCommandHandler(Event::kOutputFileEnd, [this](Event::EventCommand&) { outputFileEnd(); });
    registerPlugin("Plugin::AviFileSave", [] { return std::make_shared<AviFileSave>(); });
    registerPlugin("Plugin::PngFileSave", [] { return std::make_shared<PngFileSave>(); });
    registerPlugin("Plugin::JpgFileSave", [] { return std::make_shared<JpgFileSave>(); });
    registerPlugin("Plugin::SequentialFileSave", [] { return std::make_shared<SequentialFileSave>(); });
    for (const TrustedFile& file : findTrustedPlugins(u"tvo2"))
        registerOutputFile(*this, file);
    // An export killed on its way (the program ended, the machine went down) left its file
    // hidden and unfinished in the folder it was writing to.
    for (const std::u16string& folder : Dialog::rememberedFolders())
        System::File::removeStaleTemporaries(folder);
}

OutputService::~OutputService()
{
    if (eventService)
        eventService->setCommandHandler(Event::kOutputFileEnd, nullptr);
    // A job still running is stopped at its next frame; the caches release its waits.
    if (job)
        job->requestAbort();
    // Comes before the worker's stop: save() may be waiting in the caches for a frame, and
    // stopping the worker first could then wait for it without end.
    readAhead->stop();
    worker->stop();
    if (timerRegistered)
        if (auto* window = Window::WindowService::get())
            window->removeWaitHandle(timer.handle());
    inputLock.reset();
    job.reset();
    exportRuns = false;
    for (auto& plugin : plugins)
        plugin->saveSettings();
}

void OutputService::registerPlugin(const char* className, const std::function<std::shared_ptr<OutputPlugin>()>& make)
{
    try {
        std::shared_ptr<OutputPlugin> plugin = make();
        if (!plugin)
            return;
        System::Log::infoWide("Plugin::OutputService::registerPlugin",
            System::Utf8ToWide("register output plugin [") + plugin->getName() + u"]");
        plugin->bindSettings(registered);
        plugins.push_back(std::move(plugin));
        // Raised only after success, so a plugin that fails or is null uses up no index.
        // bindSettings got the value before the increment as the default of "order".
        ++registered;
    } catch (const std::exception& e) {
        System::showErrorBox(System::formatText("failed to register output plugin. [%s]\n\n%s", className, e.what()));
    }
}

int32_t OutputService::findPlugin(const std::u16string& name) const
{
    for (size_t i = 0; i < plugins.size(); ++i)
        if (plugins[i]->getName() == name)
            return int32_t(i);
    return -1;
}

void OutputService::outputFile(int32_t index)
{
    if (index < 0 || size_t(index) >= plugins.size())
        throw System::Exception::make("Plugin::OutputService::outputFile", "not found output plugin.");
    // Tested before the writer is asked: making a job resets the shared read-ahead, which would
    // empty the caches under the running export.
    if (job)
        return;
    auto made = plugins[size_t(index)]->createOutputFile(*readAhead);
    if (made)
        startJob(std::move(made));
}

// checkTargets may throw; it runs before the members are touched, so a refused export leaves no
// job, no lock and no timer behind.
void OutputService::startJob(std::shared_ptr<OutputFile> newJob)
{
    if (job || !newJob)
        return;
    // A target no file can take fails here, with its reason, before a frame is rendered.
    newJob->checkTargets();
    System::Log::infoWide("Plugin::OutputService::outputFile", u"export file start : " + newJob->getPath());
    // The writer only clears what earlier runs left of its own file; those of other files
    // of the folder are as dead.
    System::File::removeStaleTemporaries(System::FileName::getDirectory(System::FileName::expand(newJob->getPath())));
    jobWritten = false;
    newJob->startTime = tickCount();
    job = newJob;
    exportRuns = true;
    Render::Seams::beginRender();
    // The task holds its own reference to the job. A save() that throws leaves written false, and
    // the end event is posted after the exception has been passed on, so the interface is unlocked
    // after such a failure too.
    worker->addTask(0, [this, running = std::move(newJob)] {
        bool written = false;
        try {
            written = running->save();
        } catch (const std::exception& e) {
            Event::postException(Event::kShowException, e);
        }
        jobWritten = written;
        Event::EventService::postEventCommand(Event::EventCommand{Event::kOutputFileEnd, {}});
    });
    setUiEnabled(false);
    showProgress();
    if (auto* window = Window::WindowService::get()) {
        timer.setInterval(500);
        window->addWaitHandle(timer.handle(), [this] { showProgress(); });
        timerRegistered = true;
    }
}

void OutputService::outputFileEnd()
{
    if (!job)
        return;
    // The event is posted from inside the task, so the task itself may not have returned yet.
    worker->waitAll();
    if (auto* render = Render::RenderService::get()) {
        // The picture kept for the export's still frames goes with the rest.
        render->videoWorker().forgetStillPicture();
        // Frames asked for ahead may still be rendering after save() has returned. The frame
        // worker is drained before the hand-over worker, because the frames it finishes can still
        // pass their read-back on.
        render->videoWorker().frameWorker().waitAll();
        render->videoWorker().handOverWorker().waitAll();
        render->audioWorker().frameWorker().waitAll();
    }
    readAhead->clear();
    // The frames in flight are gone: their pooled pictures and freed pages go back too, the
    // pages on the idle output worker.
    Cache::returnIdleMemory([this](std::function<void()> task) { worker->addTask(0, std::move(task)); });
    if (timerRegistered) {
        timer.clear();
        if (auto* window = Window::WindowService::get())
            window->removeWaitHandle(timer.handle());
        timerRegistered = false;
    }
    // Done after the timer is gone, or a late tick could write the progress text again.
    if (auto* window = Window::WindowService::get())
        window->footer().setProgress(u"", u"", 0.0f);
    setUiEnabled(true);

    static const char* const kPlace = "Plugin::OutputService::outputFileEnd";
    // The abort flag is tested first: a cancelled save() may still return true when it left a
    // valid file, and such an export is logged as cancelled, with no notification.
    if (job->isAborted()) {
        System::Log::info(kPlace, "export file cancel");
    } else if (!jobWritten) {
        System::Log::warn(kPlace, "export file failed");
    } else {
        if (job->getNotify()) {
            // The desktop's notification, else the tray's balloon, else an INFO line.
            Window::NotifyBalloon::showOutputFinished();
            if (auto* edit = Edit::EditService::get(); edit && !edit->outputCompleteSoundFile.empty())
                Platform::playSoundFile(System::FileName::expand(edit->outputCompleteSoundFile));
        }
        System::Log::info(kPlace, "export file complete");
    }
    job.reset();
    exportRuns = false;
    if (automationExport)
        closeAfterAutomation();
}

// Accepting the prompt only sets the flag; the interface stays locked until save() returns and
// outputFileEnd has run.
void OutputService::confirmCancel()
{
    if (!job || job->isAborted())
        return;
    auto* window = Window::WindowService::get();
    Window::WindowService::DisabledWindows disabled;
    if (window)
        disabled = window->disableWindows();
    const auto answer = Platform::showMessageBox(System::kProductTitle, translateMessage(u"ファイル出力を中断しますか？"),
        Platform::MessageIcon::Warning, Platform::MessageButtons::OkCancel, Platform::MessageResult::Ok);
    if (window)
        window->enableWindows(disabled);
    // The export may have ended while the prompt was open.
    if (answer == Platform::MessageResult::Ok && job)
        job->requestAbort();
}

std::u16string OutputService::progressText(int32_t done, int32_t total, int64_t elapsedMs)
{
    const double fraction = total > 0 ? double(done) / double(total) : 0.0;
    // No estimate before 15 seconds and 15 frames, which also keeps done from being 0 in the
    // divisions below.
    if (elapsedMs >= 15000 && done >= 15) {
        // With 300 of 1200 done after 20000 ms, 900 x 20000 / 300000 gives 60 seconds, shown as
        // 00:01:00 at 15.00fps. The product needs 64 bits: 100000 frames left after 60000 ms
        // already exceed 32. A done above total gives a negative time, printed with a minus sign.
        const int64_t remaining = int64_t(total - done) * elapsedMs / (int64_t(done) * 1000);
        const int64_t magnitude = remaining < 0 ? -remaining : remaining;
        const std::string time = System::formatNarrow("%s%02d:%02d:%02d", remaining < 0 ? "-" : "",
            int(magnitude / 3600), int(magnitude / 60 % 60), int(magnitude % 60));
        const double fps = double(done) * 1000.0 / double(elapsedMs);
        return System::formatText("%3.2f%% (%d/%d) | RemainingTime %s (%1.2ffps)", fraction * 100.0, done, total,
            time.c_str(), fps);
    }
    return System::formatText("%3.2f%% (%d/%d)", fraction * 100.0, done, total);
}

void OutputService::showProgress()
{
    if (!job)
        return;
    // Two separate atomic loads, so the pair may come from different updates; here they serve only
    // the display. While total is still 0 the fraction stays 0.
    const int32_t done = job->getProgressDone();
    const int32_t total = job->getProgressTotal();
    const float fraction = total > 0 ? float(done) / float(total) : 0.0f;
    if (auto* window = Window::WindowService::get())
        window->footer().setProgress(translateMessage(u"ファイル出力中"),
            progressText(done, total, tickCount() - job->startTime), fraction);
}

void OutputService::setUiEnabled(bool enabled)
{
    if (enabled) {
        // The lock's presence tells that an export had closed the interface; without one the menus
        // are left as they are, so a repeated call does nothing.
        if (inputLock && topMenusEnabled)
            topMenusEnabled(true);
        inputLock.reset();
        return;
    }
    if (inputLock || !Window::WindowService::get())
        return;
    // The menus take no input while the lock holds: greyed, they say so instead of looking live.
    if (topMenusEnabled)
        topMenusEnabled(false);
    inputLock = std::make_unique<Platform::InputLock>([this](Platform::InputLock::Request request) {
        // The menu has a single entry, index 0, which leads to the same prompt as the other
        // requests; another result leaves the export running.
        if (request == Platform::InputLock::Request::ContextMenu) {
            if (Platform::showChoiceMenu({translateMessage(u"ファイル出力を中断")}) == 0)
                confirmCancel();
            return;
        }
        confirmCancel();
    });
}

void OutputService::runAutomationExport()
{
    if (!Platform::Application::automationMode())
        return;
    const char* name = std::getenv("TARVOK2_AUTOMATION_EXPORT");
    if (!name || !*name)
        return;
    const std::u16string writer = System::Utf8ToWide(name);
    Platform::postToMainThread([this, writer] {
        // Set before the export begins, since outputFileEnd looks at it to decide whether to close
        // the window.
        automationExport = true;
        const int32_t index = findPlugin(writer);
        if (index < 0) {
            System::Log::warnWide("Plugin::OutputService::runAutomationExport", u"export writer not found : " + writer);
        } else {
            try {
                outputFile(index);
            } catch (const std::exception& e) {
                System::showExceptionBox(e.what());
            }
        }
        // No job means an unknown writer, a failed start or a cancelled dialog: no end event will
        // follow, so the window is closed from here.
        if (!job)
            closeAfterAutomation();
    });
}

void OutputService::closeAfterAutomation()
{
    automationExport = false;
    // Posted rather than called, so that outputFileEnd or the posted export function can return
    // before the window closes.
    Platform::postToMainThread([] {
        if (auto* window = Window::WindowService::get())
            window->close();
    });
}

} // namespace Plugin
