/*
 * Builds the log handles that plugins write through. createLogHandle points the five functions of
 * a new handle at instances of one template, so the log type is fixed at compile time while the
 * source is read from the handle the plugin passes back as self. The handle goes into the list, or
 * into a fallback store when there is no list, and the plugin receives a plain pointer that it
 * does not own.
 */
#include "plugin/PluginLogger.h"

#include "system/FileName.h"
#include "system/Log.h"

namespace Plugin {
namespace {

template <const System::Log::Type& kType>
void writeLine(LOG_HANDLE* self, const char16_t* text) noexcept
{
    if (!self)
        return;
    try {
        // The cast relies on self being a HostLogHandle, as the handles built by createLogHandle
        // are.
        const auto* handle = static_cast<const HostLogHandle*>(self);
        System::Log::writeText(kType, handle->source, toLogLine(text));
    } catch (...) {
        // A log line is never worth a failure inside a plugin.
    }
}

// Handles made while no list exists (a library loaded outside the program's start-up)
// are kept here, for the rest of the process.
std::vector<std::unique_ptr<HostLogHandle>>& strayHandles()
{
    static std::vector<std::unique_ptr<HostLogHandle>> handles;
    return handles;
}

} // namespace

std::u16string toLogLine(const char16_t* text, size_t limit)
{
    std::u16string line;
    if (!text)
        return line;
    // Each character is replaced on its own, so "a\r\nb" becomes "a", two spaces and "b".
    for (size_t i = 0; text[i] && line.size() < limit; ++i)
        line.push_back(text[i] == u'\r' || text[i] == u'\n' ? u' ' : text[i]);
    return line;
}

LogHandleList::~LogHandleList() = default;

LOG_HANDLE* LogHandleList::createLogHandle(const std::u16string& libraryPath)
{
    auto handle = std::make_unique<HostLogHandle>();
    handle->log = &writeLine<System::Log::PLUGIN>;
    handle->info = &writeLine<System::Log::INFO>;
    handle->warn = &writeLine<System::Log::WARN>;
    handle->error = &writeLine<System::Log::ERROR>;
    handle->verbose = &writeLine<System::Log::VERBOSE>;
    handle->source = u"Plugin::" + System::FileName::getFileName(libraryPath);
    // Taken before the move below, which leaves handle empty.
    HostLogHandle* out = handle.get();
    if (LogHandleList* list = get()) {
        std::lock_guard lock(list->mutex);
        list->handles.push_back(std::move(handle));
    } else {
        static std::mutex strayMutex;
        std::lock_guard lock(strayMutex);
        strayHandles().push_back(std::move(handle));
    }
    return out;
}

size_t LogHandleList::size() const
{
    std::lock_guard lock(mutex);
    return handles.size();
}

} // namespace Plugin
