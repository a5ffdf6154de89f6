#pragma once
// A shared drawing resource made by its generator on first use: made once, under a lock,
// whichever thread asks first.
#include <functional>
#include <memory>
#include <mutex>

#include "system/Exception.h"

namespace Media {

template <class T>
class ComResource {
public:
    using Generator = std::function<std::shared_ptr<T>()>;

    ComResource() = default;
    explicit ComResource(Generator generator) : generator(std::move(generator)) {}
    ComResource(const ComResource&) = delete;
    ComResource& operator=(const ComResource&) = delete;

    void setGenerator(Generator g)
    {
        std::lock_guard lock(mutex);
        generator = std::move(g);
        resource.reset();
    }

    // Throws "resource generator not set." without a generator; a generator that throws
    // leaves the resource unmade, so the next use tries again.
    const std::shared_ptr<T>& get() const
    {
        std::lock_guard lock(mutex);
        if (!resource) {
            if (!generator)
                throw System::Exception::make("Media::ComResource::get", "resource generator not set.");
            resource = generator();
        }
        return resource;
    }

    bool isCreated() const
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
    Generator generator;
    mutable std::shared_ptr<T> resource;
    mutable std::mutex mutex;
};

} // namespace Media
