#include "plugin/CommonEditAccess.h"

#include "edit/EditLock.h"
#include "platform/ui/MainThread.h"
#include "plugin/CommonEditSection.h"
#include "plugin/OutputService.h"
#include "plugin/PluginLibrary.h"
#include "system/EventService.h"
#include "system/Log.h"

namespace Plugin {
namespace {

constexpr const char* kPlace = "Plugin::CommonPluginService::call_edit_section";

std::atomic<EditSectionAccess*> currentAccess{nullptr};

bool exporting()
{
    const auto* output = OutputService::get();
    return output && output->isExporting();
}

} // namespace

EditSectionAccess::EditSectionAccess()
{
    currentAccess.store(this, std::memory_order_release);
}

EditSectionAccess::~EditSectionAccess()
{
    beginShutdown();
    currentAccess.store(nullptr, std::memory_order_release);
}

EDIT_ACCESS* EditSectionAccess::createHandle()
{
    // Never freed: a thread of a plugin whose library stays loaded after a fault may still
    // call its handle, which then refuses (no service any more) instead of crashing.
    static auto* kept = new std::vector<std::unique_ptr<EDIT_ACCESS>>;
    static std::mutex keptMutex;
    std::lock_guard lock(keptMutex);
    auto handle = std::make_unique<EDIT_ACCESS>();
    handle->call_edit_section = &EditSectionAccess::callEditSection;
    kept->push_back(std::move(handle));
    ++handles;
    return kept->back().get();
}

bool EditSectionAccess::callEditSection(EDIT_SECTION_CALLBACK callback) noexcept
{
    return hostFunction(kPlace, false, [&] {
        EditSectionAccess* access = currentAccess.load(std::memory_order_acquire);
        if (!access) {
            System::Log::warn(kPlace, "edit section refused: the program is shutting down");
            return false;
        }
        return access->request(callback);
    });
}

bool EditSectionAccess::isShuttingDown() const
{
    std::lock_guard lock(shared->mutex);
    return shared->shuttingDown;
}

size_t EditSectionAccess::pendingRequests() const
{
    std::lock_guard lock(shared->mutex);
    return shared->pending.size();
}

bool EditSectionAccess::refusedNow(const char* reason) const
{
    System::Log::warn(kPlace, "edit section refused: %s", reason);
    return false;
}

bool EditSectionAccess::runSection(EDIT_SECTION_CALLBACK callback)
{
    if (CommonEditSection::isRunning()) {
        System::Log::warn(kPlace, "edit section refused: another edit section runs");
        return false;
    }
    if (exporting())
        return false;
    // A dialog's nested loop can run this while the main thread is inside a transaction.
    if (Edit::EditLock::heldByThisThread()) {
        System::Log::warn(kPlace, "edit section refused: the main thread holds the edit lock");
        return false;
    }
    bool called = false;
    try {
        CommonEditSection::run(callback, &called);
    } catch (const std::exception& e) {
        // The section has ended; its failure stays with the program (shown once). The
        // plugin is told whether its section ran, not how it ended, as every section that
        // ran is one the main thread has processed.
        reportPluginFailure(e, u"");
    }
    return called;
}

bool EditSectionAccess::request(EDIT_SECTION_CALLBACK callback)
{
    if (!callback)
        return refusedNow("no callback");
    if (isShuttingDown())
        return refusedNow("the program is shutting down");
    if (CommonEditSection::isRunning())
        return refusedNow("another edit section runs");
    if (Edit::EditLock::heldByThisThread())
        return refusedNow("the calling thread holds the edit lock");
    if (Platform::isMainThread())
        return runSection(callback);
    // A program worker running plugin code (a render, an export) may be what the main
    // thread waits for; only the plugin's own threads may wait for a section.
    if (Detail::insidePluginCall())
        return refusedNow("called from a worker of the program");

    auto entry = std::make_shared<Request>();
    entry->callback = callback;
    std::shared_ptr<Shared> state = shared;
    {
        std::lock_guard lock(state->mutex);
        state->pending.push_back(entry);
    }
    // Whether an export runs is asked on the main thread, where it is decided.
    const bool posted = Event::EventService::postEventCommand({Event::kPluginEditSection,
        std::function<void()>([state, entry] {
            {
                std::lock_guard lock(state->mutex);
                if (entry->state != Request::kPending)
                    return;
            }
            const bool ran = runSection(entry->callback);
            std::lock_guard lock(state->mutex);
            if (entry->state == Request::kPending)
                entry->state = ran ? Request::kDone : Request::kRefused;
            state->pending.remove(entry);
            state->finished.notify_all();
        })});
    std::unique_lock lock(state->mutex);
    if (!posted) {
        state->pending.remove(entry);
        return false;
    }
    state->finished.wait(lock, [&] { return entry->state != Request::kPending; });
    return entry->state == Request::kDone;
}

void EditSectionAccess::beginShutdown()
{
    std::lock_guard lock(shared->mutex);
    shared->shuttingDown = true;
    for (auto& entry : shared->pending)
        if (entry->state == Request::kPending)
            entry->state = Request::kRefused;
    shared->pending.clear();
    shared->finished.notify_all();
}

} // namespace Plugin
