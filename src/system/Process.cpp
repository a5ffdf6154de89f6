#include "system/Process.h"

#include <cerrno>
#include <exception>

#include "platform/os/ThreadPriority.h"
#include "system/Exception.h"
#include "system/SettingService.h"

namespace System::Process {

void SetThreadPriority(const char* key)
{
    try {
        Setting::SettingService* service = Setting::SettingService::get();
        if (!service)
            return;
        // Worker threads start concurrently and call this at once: only look values up,
        // never create the missing section or key in the shared document.
        const int priority = service->config().findValue(key).toInt(0);
        if (priority == 0)
            return;
        if (!Platform::setCurrentThreadPriority(priority)) {
            const int error = errno;
            // Building the exception logs the refusal; the thread keeps its priority.
            (void)Exception::makeLastError("::SetThreadPriority", "System::Process::SetThreadPriority", error);
        }
    } catch (const std::exception&) {
        // A bad value or a refusal never stops the thread: it keeps its priority.
    }
}

} // namespace System::Process
