/*
 * Holds buffers by name in a list ordered by last use, with a hash index that points into the
 * list. Adding and finding bring an entry to the front, and add then drops entries from the back
 * while their pixel total is over the limit.
 */
#include "render/ResourceCache.h"

#include "media/ResourceBuffer.h"

namespace Render {

size_t ResourceCache::NameHash::operator()(std::string_view name) const
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return size_t(hash);
}

ResourceCache::ResourceCache(int64_t limit) : maximum(limit), index(8)
{
    index.max_load_factor(1.0f);
}

void ResourceCache::remove(Order::iterator entry)
{
    used -= entry->size;
    // The index key is a view of the entry's own name, so it must go before the entry does.
    index.erase(std::string_view(entry->name));
    entries.erase(entry);
}

void ResourceCache::add(std::string_view name, std::shared_ptr<Media::ResourceBuffer> buffer)
{
    if (auto found = index.find(name); found != index.end())
        remove(found->second);
    const int64_t size = buffer ? int64_t(buffer->getWidth()) * buffer->getHeight() : 0;
    entries.push_front(Entry{std::string(name), std::move(buffer), size});
    index.emplace(std::string_view(entries.front().name), entries.begin());
    used += size;
    // With a limit of 100, sizes 60 and then 50 make 110, so the 60 goes and the 50 stays.
    while (used > maximum && !entries.empty())
        remove(std::prev(entries.end()));
}

std::shared_ptr<Media::ResourceBuffer> ResourceCache::find(std::string_view name)
{
    auto found = index.find(name);
    if (found == index.end())
        return {};
    entries.splice(entries.begin(), entries, found->second);
    return entries.front().buffer;
}

} // namespace Render
