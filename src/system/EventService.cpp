/*
 * Carries commands from other threads to the main thread and turns them into listener calls, error
 * boxes or handler calls. The post functions wrap a text in an EventCommand, postEventCommand
 * queues it, and processEventCommandMessage later runs it by type on the main thread. When nothing
 * can be queued, the text goes to the log instead.
 */
#include "system/EventService.h"

#include <algorithm>

#include "platform/ui/MainThread.h"
#include "system/EventPost.h"
#include "system/ExceptionBox.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Event {

// One slot per command type, 0 to 9; a new type needs a larger table, or setCommandHandler ignores
// it.
EventService::EventService() : handlers(10) {}

EventService::~EventService() = default;

void EventService::fireListeners(int listId, int a, int b)
{
    // The list number is a template argument, so a run-time id has to be branched on; ids other
    // than these two do nothing.
    if (listId == kVisibleRangeChanged)
        list<kVisibleRangeChanged>().fire(a, b);
    else if (listId == kFrameRangeChanged)
        list<kFrameRangeChanged>().fire(a, b);
}

void EventService::removeListeners(const void* owner)
{
    std::apply([owner](auto&... l) { (l.remove(owner), ...); }, lists);
}

// Replaces any earlier handler. Only the types that processEventCommandMessage looks up in the
// table ever reach one.
void EventService::setCommandHandler(int type, std::function<void(EventCommand&)> handler)
{
    if (type >= 0 && type < static_cast<int>(handlers.size()))
        handlers[type] = std::move(handler);
}

void EventService::processEventCommandMessage(EventCommand command)
{
    const int type = command.type;
    // A payload that is absent or of another type counts as 0.
    auto intPayload = [&] {
        const int* v = std::get_if<int>(&command.payload);
        return v ? *v : 0;
    };
    switch (type) {
    case kPreviewFrame:
        list<kPreviewFrameReady>().fire(1, intPayload());
        return;
    case kAudioLevels:
        list<kAudioLevelsReady>().fire(1, intPayload());
        return;
    case kCacheLoadFinished:
        list<kCacheLoaded>().fire();
        return;
    case kRethrowException: {
        const auto* e = std::get_if<std::runtime_error>(&command.payload);
        // Only the text travelled with the command, so the original exception type is lost here.
        throw std::runtime_error(e ? e->what() : "");
    }
    case kShowException: {
        const auto* e = std::get_if<std::runtime_error>(&command.payload);
        System::showExceptionBox(e ? e->what() : "");
        return;
    }
    case kShowError: {
        const auto* text = std::get_if<std::u16string>(&command.payload);
        System::showErrorBox(text ? *text : std::u16string());
        return;
    }
    case kPluginEditSection:
    case kUpdateLayout:
    case kClipboardImage:
    case kOutputFileEnd:
        // A registered handler wins over a function carried in the payload; with neither, the
        // command is dropped silently.
        if (handlers[type]) {
            handlers[type](command);
        } else if (auto* f = std::get_if<std::function<void()>>(&command.payload); f && *f) {
            (*f)();
        }
        return;
    default:
        System::Log::warn("Event::EventService::processEventCommandMessage", "unknown EventCommandType.");
        return;
    }
}

bool EventService::postEventCommand(EventCommand command)
{
    // Read before the command is moved into the closure, because the log line below still needs
    // it.
    const int type = command.type;
    const bool posted = Platform::postToMainThread([command = std::move(command)]() mutable {
        // Looked up when the command runs, not when it is posted: the service may have gone in
        // between.
        if (EventService* service = EventService::get())
            service->processEventCommandMessage(std::move(command));
    });
    if (!posted)
        System::Log::error("Event::EventService::postEventCommand", "event command not posted. (%d)", type);
    return posted;
}

EventInstance::~EventInstance()
{
    // Entries match by address, so listeners must register with the EventInstance pointer itself;
    // under multiple inheritance the derived object's address can differ.
    if (eventService)
        eventService->removeListeners(this);
}

bool postException(int command, const std::exception& e)
{
    if (EventService::postEventCommand({command, std::runtime_error(e.what())}))
        return true;
    // No main window takes it: the log keeps it.
    System::Log::error("Event::postException", "%s", e.what());
    return false;
}

std::u16string fileErrorText(const std::u16string& text, const std::u16string& path, const std::u16string& reason)
{
    std::u16string full = text + u"\n" + path;
    if (!reason.empty())
        full += u"\n" + reason;
    return full;
}

bool postUnsupportedFile(const std::u16string& path, const std::u16string& reason)
{
    return postError(fileErrorText(u"このファイルには対応していません", path, reason));
}

bool postError(const std::u16string& text)
{
    // Never a cut between the two halves of a character.
    size_t length = std::min<size_t>(text.size(), 1023);
    // With a pair at indices 1022 and 1023, the cut at 1023 would keep only its first half, so the
    // length drops to 1022.
    if (length < text.size() && length > 0 && text[length - 1] >= 0xd800 && text[length - 1] <= 0xdbff)
        --length;
    const std::u16string limited = text.substr(0, length);
    if (EventService::postEventCommand({kShowError, limited}))
        return true;
    System::Log::errorWide("Event::postError", limited);
    return false;
}

} // namespace Event
