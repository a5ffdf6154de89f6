#pragma once
// A single-instance pane held by start-up: the holder builds it and destroys it with its
// scope; recreateInstance builds it again in place (a language switch, a style change)
// and hands the new instance to the caller to show.
#include <functional>
#include <memory>
#include <utility>

#include "system/Exception.h"

namespace System {

template <class T>
class Singleton {
public:
    template <class... Args>
    explicit Singleton(Args&&... args)
    {
        slot() = std::make_unique<T>(std::forward<Args>(args)...);
    }
    ~Singleton() { slot().reset(); }
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static T* get() { return slot().get(); }

    // Destroys the present instance and builds a new one; then show runs on it. The old
    // instance is gone when this returns, so a caller that is that instance must not touch
    // its own members afterwards.
    static void recreateInstance(const char* place, const std::function<void(T&)>& show = {})
    {
        if (!slot())
            throw Exception::make(place, "singleton instance not created.");
        slot().reset();
        slot() = std::make_unique<T>();
        if (show)
            show(*slot());
    }

private:
    static std::unique_ptr<T>& slot()
    {
        static std::unique_ptr<T> instance;
        return instance;
    }
};

} // namespace System
