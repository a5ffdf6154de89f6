#pragma once
// A time between two whole frames at which the current values of items are taken on this
// thread while the guard lives. The characters of a text laid along the object's path look
// at the object's placement at such times; value queries only carry a whole frame.
#include <cstdint>
#include <limits>

namespace Effect {

class FractionalFrame {
public:
    explicit FractionalFrame(double time) : previous(current()) { current() = time; }
    ~FractionalFrame() { current() = previous; }
    FractionalFrame(const FractionalFrame&) = delete;
    FractionalFrame& operator=(const FractionalFrame&) = delete;

    // Where the values of a whole frame are taken: the guarded time when it lies inside that
    // frame, else the frame itself.
    static double at(int32_t frame)
    {
        const double time = current();
        return time > frame && time < frame + 1.0 ? time : double(frame);
    }

private:
    static double& current()
    {
        thread_local double time = std::numeric_limits<double>::quiet_NaN();
        return time;
    }
    double previous;
};

} // namespace Effect
