#pragma once
// The time project Lua gets. Each run has its own limit, and within a video frame all runs
// share one budget of that length: three looping objects cost the frame one limit, not
// three. A script whose run was stopped for its time inside a frame is not run again in
// that render (playback, export; until its text changes), so a hostile project pays the
// limit once per such script and render instead of once per frame; the next render runs
// it again. Runs outside a video frame share the budget of the time scope open on their
// thread (an edit laying out texts), when there is one.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <unordered_set>

namespace Plugin {

class LuaTimeBudget {
public:
    using Clock = std::chrono::steady_clock;

    // One run's share, from its start.
    struct Grant {
        Clock::duration allowed{};
        Clock::time_point start{};
        uint64_t frame = 0; // 0: a run outside a video frame
        uint64_t render = 0;
        Clock::duration* shared = nullptr; // outside a frame: what the open time scope has spent
        uint64_t script = 0;
        bool outermost = false;
    };

    static LuaTimeBudget& instance();

    // frame: the video frame the run belongs to (0 for none); render: the render the frame
    // belongs to; shared: outside a frame, what the time scope the run belongs to has spent
    // (none: the run has its limit to itself). Refuses with an exception when the script
    // was stopped earlier in this render or the frame or scope has no time left.
    Grant open(uint64_t frame, uint64_t render, std::u16string_view name, std::string_view text,
        Clock::duration runLimit, Clock::duration* shared = nullptr);
    // The run is over: its time goes to its frame. Returns true when the script ran out of
    // time inside a frame and is now stopped for the rest of the render (the caller says so
    // in the log, once per render).
    bool close(const Grant& grant, bool expired);

    static uint64_t scriptKey(std::u16string_view name, std::string_view text);

private:
    std::mutex mutex;
    uint64_t frame = 0;
    Clock::duration spent{};
    // The scripts stopped in the render numbered stoppedIn.
    std::unordered_set<uint64_t> stopped;
    uint64_t stoppedIn = 0;
};

} // namespace Plugin
