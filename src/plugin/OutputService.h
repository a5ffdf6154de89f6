#pragma once
// Exports of the current scene. The service keeps the writers (the built-in AVI, PNG,
// JPEG and numbered-image writers first), runs a writer's job on the worker
// "OutputFileWorker" with frames and sound from the read-ahead caches, shows the progress
// in the main window's footer every half second, locks the windows' input with a cancel
// prompt meanwhile, and ends the export on the main thread (event command 9).
//
// An export that did not write its file (an exception, a frame the numbered writer could
// not get, the AVI segment limit) ends with WARN "export file failed" and without the
// completion notice.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugin/OutputPlugin.h"
#include "plugin/OutputReadAhead.h"
#include "system/EventService.h"
#include "system/Service.h"
#include "system/SyncTimer.h"
#include "system/WorkerThread.h"

namespace Platform {
class InputLock;
}

namespace Plugin {

class OutputService : public System::Service<OutputService>, public Event::EventInstance {
public:
    // Registers the built-in writers in their order.
    OutputService();
    ~OutputService();
    OutputService(const OutputService&) = delete;
    OutputService& operator=(const OutputService&) = delete;

    // Makes a writer and adds it at the end; a writer that cannot be made or whose settings
    // cannot be read is left out with an error box naming its class.
    void registerPlugin(const char* className, const std::function<std::shared_ptr<OutputPlugin>()>& make);

    // Starts an export with writer `index` (main thread): its save dialog, then the job.
    // Throws "not found output plugin." for an index outside the list; does nothing while
    // an export runs.
    void outputFile(int32_t index);
    // Starts a job already made (the writer's dialog has run).
    void startJob(std::shared_ptr<OutputFile> job);
    // Ends the running export (main thread; event command 9).
    void outputFileEnd();
    // Any thread may ask (the waveform cache's worker does).
    bool isExporting() const { return exportRuns.load(); }
    // Returns once what an ended export left to do in the background (memory given back)
    // is done.
    void waitIdle() { worker->waitAll(); }
    // The running job (main thread), or none.
    const OutputFile* getJob() const { return job.get(); }
    // The cancel prompt: OK sets the running job's abort flag.
    void confirmCancel();
    void showProgress();

    // "%3.2f%% (%d/%d)", with the remaining time and the rate once 15 seconds and 15 frames
    // have passed.
    static std::u16string progressText(int32_t done, int32_t total, int64_t elapsedMs);

    const std::vector<std::shared_ptr<OutputPlugin>>& getPlugins() const { return plugins; }
    // The index of the writer of that name, or -1.
    int32_t findPlugin(const std::u16string& name) const;
    OutputReadAhead& getReadAhead() { return *readAhead; }

    // Automation: with TARVOK2_AUTOMATION_EXPORT naming a writer, an export with it starts
    // once the loop runs, and the main window closes when it has ended.
    void runAutomationExport();

    // Greys (false) or enables (true) the five menus of the main menu bar while an export
    // holds the window's input; bound at start-up to the menu bar.
    std::function<void(bool enabled)> topMenusEnabled;

private:
    void setUiEnabled(bool enabled);
    void closeAfterAutomation();

    std::vector<std::shared_ptr<OutputPlugin>> plugins;
    int32_t registered = 0;
    std::unique_ptr<OutputReadAhead> readAhead;
    std::unique_ptr<Worker::WorkerThread> worker;
    std::shared_ptr<OutputFile> job;
    std::atomic<bool> jobWritten{false};
    std::atomic<bool> exportRuns{false};
    Sync::Timer timer;
    bool timerRegistered = false;
    std::unique_ptr<Platform::InputLock> inputLock;
    bool automationExport = false;
};

} // namespace Plugin
