#pragma once
// A refresh run once at the next turn of the main loop however often this turn asks for
// it: a burst of changes (a drag, a palette click that ends several transactions) then
// costs one refresh. A refresh still queued when its owner goes is dropped; where the loop
// runs no queue, it runs at once.
#include <functional>
#include <memory>
#include <utility>

#include "platform/ui/MainThread.h"

namespace Component {

class OncePerTurn {
public:
    explicit OncePerTurn(std::function<void()> refresh) : state(std::make_shared<State>(State{false, std::move(refresh)}))
    {
    }

    void request()
    {
        if (state->pending)
            return;
        state->pending = true;
        const bool queued = Platform::postToMainThread([weak = std::weak_ptr<State>(state)] {
            if (const auto s = weak.lock())
                s->run();
        });
        if (!queued)
            state->run();
    }
    bool pending() const { return state->pending; }

private:
    struct State {
        bool pending;
        std::function<void()> refresh;
        void run()
        {
            pending = false;
            refresh();
        }
    };
    std::shared_ptr<State> state;
};

} // namespace Component
