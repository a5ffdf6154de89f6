/*
 * Keeps one process-wide lookup function under a mutex and forwards path queries to it.
 */
#include "media/TextureSource.h"

#include <mutex>

namespace Media {

namespace {
std::mutex mutex;
std::shared_ptr<const TextureSource::Lookup> installed;
} // namespace

void TextureSource::install(Lookup lookup)
{
    auto next = lookup ? std::make_shared<const Lookup>(std::move(lookup)) : nullptr;
    std::lock_guard lock(mutex);
    installed = std::move(next);
}

std::shared_ptr<ResourceBuffer> TextureSource::find(const std::u16string& path)
{
    // Holding a reference keeps the function alive if another thread replaces it, and lets it run
    // without the mutex.
    std::shared_ptr<const Lookup> lookup;
    {
        std::lock_guard lock(mutex);
        lookup = installed;
    }
    return lookup ? (*lookup)(path) : nullptr;
}

} // namespace Media
