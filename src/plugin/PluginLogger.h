#pragma once
// The logger every plugin library may receive (InitializeLogger): five functions that
// write one log line each under the source "Plugin::" + the library's file name, from any
// thread. The handles live in a process-wide list until every plugin service is gone, so a
// handle stays valid as long as any plugin code can call it.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "system/Service.h"
#include "tarvok2_plugin.h"

namespace Plugin {

// The program's side of a LOG_HANDLE: the plugin sees the five functions only.
struct HostLogHandle : LOG_HANDLE {
    std::u16string source;
};

class LogHandleList : public System::Service<LogHandleList> {
public:
    LogHandleList() = default;
    ~LogHandleList();
    // Builds the handle of a library path (the source from the text after its last "/"),
    // keeps it and returns it. Without the list (tests, shutdown) the handle still lives
    // for the rest of the process.
    static LOG_HANDLE* createLogHandle(const std::u16string& libraryPath);
    size_t size() const;

private:
    mutable std::mutex mutex;
    std::vector<std::unique_ptr<HostLogHandle>> handles;
};

// Plugin text as one log line: CR and LF become spaces, so a plugin cannot forge lines.
std::u16string toLogLine(const char16_t* text, size_t limit = 1023);

} // namespace Plugin
