#pragma once
// Process-wide services: one pointer and a reference count per service type. acquire()
// constructs the service when the pointer is null and counts up; release() counts down
// and destroys it at zero. ServiceHolder does both in a scope, so a block of holders
// declared in start-up order releases exactly what it acquired, in reverse order.
#include <cstdint>
#include <utility>

namespace System {

template <class T>
class Service {
public:
    static T* get() { return pointer; }

    template <class... Args>
    static T* acquire(Args&&... args)
    {
        if (!pointer)
            pointer = new T(std::forward<Args>(args)...);
        ++count;
        return pointer;
    }

    static void release()
    {
        if (--count <= 0) {
            count = 0;
            T* p = pointer;
            if (p) {
                delete p;
                pointer = nullptr;
            }
        }
    }

private:
    static inline T* pointer = nullptr;
    static inline int32_t count = 0;
};

template <class T>
class ServiceHolder {
public:
    template <class... Args>
    explicit ServiceHolder(Args&&... args) { Service<T>::acquire(std::forward<Args>(args)...); }
    ~ServiceHolder() { Service<T>::release(); }
    ServiceHolder(const ServiceHolder&) = delete;
    ServiceHolder& operator=(const ServiceHolder&) = delete;
    T* operator->() const { return Service<T>::get(); }
    T& operator*() const { return *Service<T>::get(); }
};

} // namespace System
