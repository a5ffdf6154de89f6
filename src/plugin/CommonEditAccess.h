#pragma once
// Edit handles (EDIT_ACCESS): a plugin's own threads ask the main thread for an edit
// section and wait until it has run. A request is refused at once, with a warning, when it
// could only wait for ever or corrupt the running section: while another section runs,
// when the asking thread holds the edit lock (the main thread would wait for it), during
// an export, and once shutdown has begun (pending requests are then released too).
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "tarvok2_plugin.h"

namespace Plugin {

class EditSectionAccess {
public:
    EditSectionAccess();
    ~EditSectionAccess();
    EditSectionAccess(const EditSectionAccess&) = delete;
    EditSectionAccess& operator=(const EditSectionAccess&) = delete;

    // A new handle, owned here until shutdown.
    EDIT_ACCESS* createHandle();
    size_t handleCount() const { return handles; }

    // The host side of call_edit_section.
    bool request(EDIT_SECTION_CALLBACK callback);
    // Refuses every later request and releases the waiting ones.
    void beginShutdown();
    bool isShuttingDown() const;
    // Requests of other threads waiting for the main thread.
    size_t pendingRequests() const;

private:
    struct Request {
        EDIT_SECTION_CALLBACK callback = nullptr;
        enum State { kPending, kDone, kRefused } state = kPending;
    };

    static bool callEditSection(EDIT_SECTION_CALLBACK callback) noexcept;
    bool refusedNow(const char* reason) const;
    // Runs one section on the main thread; false when it could not begin.
    static bool runSection(EDIT_SECTION_CALLBACK callback);

    // Shared with the posted commands, which may outlive this object.
    struct Shared {
        std::mutex mutex;
        std::condition_variable finished;
        std::list<std::shared_ptr<Request>> pending;
        bool shuttingDown = false;
    };

    size_t handles = 0;
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
};

} // namespace Plugin
