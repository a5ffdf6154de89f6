#pragma once
// The notice board of the editor: 19 numbered lists of callbacks through which the edit
// service, the player and the panes tell each other what changed, and the receiver of the
// event commands that other threads post to the main thread.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "system/Service.h"

namespace Edit {
class Object;
}

namespace Event {

using ObjectRef = std::shared_ptr<Edit::Object>;

enum ListId : int {
    kFrameChanged = 0,          // int current frame
    kVisibleRangeChanged = 1,   // int first visible frame, int visible frames
    kFrameRangeChanged = 2,     // int start, int end (-1, -1 when cleared)
    kFocusObjectChanged = 3,    // focus object (may be empty)
    kCurrentLayerChanged = 4,   // int requested layer
    kSectionChanged = 5,        // int section index
    kSceneChanged = 6,          // int scene id
    kPreviewFrameReady = 7,     // int 1, int payload
    kAudioLevelsReady = 8,      // int 1, int payload
    kCacheLoaded = 9,
    kObjectsChanged = 10,       // changed object (may be empty)
    kLayerSettingsChanged = 11,
    kSelectionChanged = 12,
    kBookmarksChanged = 13,
    kPlaybackChanged = 14,      // bool playing
    kStartupFinished = 15,
    kShutdown = 16,
    kProjectLoaded = 17,
    kProjectSaved = 18,
    kListCount = 19,
};

enum EventCommandType : int {
    kPreviewFrame = 0,
    kAudioLevels = 1,
    kCacheLoadFinished = 2,
    kPluginEditSection = 3,
    kRethrowException = 4,
    kShowException = 5,
    kShowError = 6,
    kUpdateLayout = 7,
    kClipboardImage = 8,
    kOutputFileEnd = 9,
};

// The payload of a command, owned by the command and handed over with it.
using EventPayload = std::variant<std::monostate, int, std::runtime_error, std::u16string, std::function<void()>>;

struct EventCommand {
    int type = 0;
    EventPayload payload;
};

// One numbered list. Entries keep registration order. Removing entries or adding them
// while the list is being called is safe: a removed entry is not called any more, an
// added one is called from the next firing on.
template <class... Args>
class ListenerList {
public:
    using Callback = std::function<void(Args...)>;

    void add(const void* owner, Callback callback) { entries.push_back({owner, std::move(callback)}); }

    void fire(Args... args)
    {
        ++depth;
        struct Leave {
            ListenerList& list;
            ~Leave()
            {
                if (--list.depth == 0)
                    list.compact();
            }
        } leave{*this};
        const size_t count = entries.size();
        for (size_t i = 0; i < count; ++i) {
            if (!entries[i].owner && !entries[i].callback)
                continue; // removed while firing
            Callback cb = entries[i].callback;
            cb(args...);
        }
    }

    // Fires until the first callback that throws; that exception is dropped.
    void fireUntilThrow(Args... args)
    {
        try {
            fire(args...);
        } catch (const std::exception&) {
        }
    }

    void remove(const void* owner)
    {
        for (auto& e : entries) {
            if (e.owner == owner && e.callback) {
                e.owner = nullptr;
                e.callback = nullptr;
                removed = true;
            }
        }
        if (depth == 0)
            compact();
    }

    size_t size() const
    {
        size_t n = 0;
        for (const auto& e : entries)
            n += e.callback ? 1 : 0;
        return n;
    }

    std::vector<const void*> owners() const
    {
        std::vector<const void*> out;
        for (const auto& e : entries)
            if (e.callback)
                out.push_back(e.owner);
        return out;
    }

private:
    struct Entry {
        const void* owner;
        Callback callback;
    };

    void compact()
    {
        if (!removed)
            return;
        std::erase_if(entries, [](const Entry& e) { return !e.callback; });
        removed = false;
    }

    std::vector<Entry> entries;
    int depth = 0;
    bool removed = false;
};

class EventService : public System::Service<EventService> {
public:
    using Lists = std::tuple<
        ListenerList<int>,                   // 0
        ListenerList<int, int>,              // 1
        ListenerList<int, int>,              // 2
        ListenerList<const ObjectRef&>,      // 3
        ListenerList<int>,                   // 4
        ListenerList<int>,                   // 5
        ListenerList<int>,                   // 6
        ListenerList<int, int>,              // 7
        ListenerList<int, int>,              // 8
        ListenerList<>,                      // 9
        ListenerList<const ObjectRef&>,      // 10
        ListenerList<>,                      // 11
        ListenerList<>,                      // 12
        ListenerList<>,                      // 13
        ListenerList<bool>,                  // 14
        ListenerList<>,                      // 15
        ListenerList<>,                      // 16
        ListenerList<>,                      // 17
        ListenerList<>>;                     // 18

    EventService();
    ~EventService();

    template <int N>
    auto& list() { return std::get<N>(lists); }

    template <int N, class F>
    void addListener(const void* owner, F&& callback) { std::get<N>(lists).add(owner, std::forward<F>(callback)); }

    // Lists 1 and 2, whose callbacks take two ints.
    void fireListeners(int listId, int a, int b);

    void removeListeners(const void* owner);

    // Runs a command on the main thread (the main window's queue calls this).
    void processEventCommandMessage(EventCommand command);

    // Commands whose action belongs to a later service (3 plugin edit, 7 layout, 8
    // clipboard image, 9 export end) are registered by that service.
    void setCommandHandler(int type, std::function<void(EventCommand&)> handler);

    // Posts a command to the main thread from any thread. False when no main window can
    // take it; the payload is then freed and the failure logged.
    static bool postEventCommand(EventCommand command);

private:
    Lists lists;
    std::vector<std::function<void(EventCommand&)>> handlers;
};

// A listener's mix-in: leaving removes every entry registered under its address.
class EventInstance {
public:
    EventInstance() : eventService(EventService::get()) {}
    virtual ~EventInstance();
    EventInstance(const EventInstance&) = delete;
    EventInstance& operator=(const EventInstance&) = delete;
protected:
    EventService* eventService;
};

} // namespace Event
