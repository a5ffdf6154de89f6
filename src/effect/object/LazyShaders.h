#pragma once
// The shaders an effect class shares among its instances: made on the registered default
// instance when the GPU is up, so that a refused shader fails the kind's registration, and
// otherwise on first use; every clone takes the default's.
#include <memory>

#include "media/Direct3DService.h"
#include "shader/ComResource.h"
#include "system/Exception.h"

namespace Effect {

template <class Resource>
class LazyShaders {
public:
    void create()
    {
        if (entry)
            return;
        auto made = std::make_shared<Media::ComResource<Resource>>();
        made->setGenerator([] { return std::make_shared<Resource>(); });
        if (Media::Direct3DService::deviceUp())
            made->createResource();
        entry = std::move(made);
    }
    void share(const LazyShaders& other) { entry = other.entry; }
    // The shaders, made now when the GPU was not up at registration; place names the caller
    // in the error of an instance that was never given them.
    Resource& get(const char* place) const
    {
        if (!entry)
            throw System::Exception::make(place, "common resource not created.");
        return *entry->createResource();
    }
    // Which shared entry this is (instances of one kind share one).
    const void* identity() const { return entry.get(); }

private:
    std::shared_ptr<Media::ComResource<Resource>> entry;
};

} // namespace Effect
