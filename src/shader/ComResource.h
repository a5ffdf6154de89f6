#pragma once
// One entry of a state table: the state object, made by its generator the first time it is
// asked for. Two threads asking at once get the same object; a generator that throws leaves
// the entry empty, so the next request tries again.
#include <functional>
#include <memory>
#include <mutex>

#include "system/Exception.h"

namespace Media {

template <class T>
class ComResource {
public:
    using Generator = std::function<std::shared_ptr<T>()>;

    void setGenerator(Generator g) { generator = std::move(g); }

    T* createResource()
    {
        std::lock_guard lock(mutex);
        if (!resource) {
            if (!generator)
                throw System::Exception::make("Media::ComResource::createResource", "resource generator not set.");
            resource = generator();
        }
        return resource.get();
    }

    // Whether the object exists already (for tests of first-use creation).
    bool created() const
    {
        std::lock_guard lock(mutex);
        return resource != nullptr;
    }

    void release()
    {
        std::lock_guard lock(mutex);
        resource.reset();
    }

private:
    mutable std::mutex mutex;
    std::shared_ptr<T> resource;
    Generator generator;
};

} // namespace Media
