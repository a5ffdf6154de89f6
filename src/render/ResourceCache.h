#pragma once
// The named-buffer cache of one render: scripts and mask items put buffers under a name and
// take them again later in the same frame. Least recently used entries go first once the
// sum of the entries' pixel counts exceeds the limit.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Media {
class ResourceBuffer;
}

namespace Render {

class ResourceCache {
public:
    explicit ResourceCache(int64_t limit);
    ResourceCache(const ResourceCache&) = delete;
    ResourceCache& operator=(const ResourceCache&) = delete;

    // Replaces an entry of the same name, puts the new one in front and evicts from the back
    // while the total exceeds the limit (the new entry itself when it alone is too large).
    void add(std::string_view name, std::shared_ptr<Media::ResourceBuffer> buffer);
    // The buffer under the name, its entry moved to the front; empty when there is none.
    std::shared_ptr<Media::ResourceBuffer> find(std::string_view name);

    int64_t total() const { return used; }
    int64_t limit() const { return maximum; }
    size_t size() const { return entries.size(); }

private:
    struct Entry {
        std::string name;
        std::shared_ptr<Media::ResourceBuffer> buffer;
        int64_t size = 0;
    };
    // FNV-1a over the name's bytes.
    struct NameHash {
        size_t operator()(std::string_view name) const;
    };
    using Order = std::list<Entry>;

    void remove(Order::iterator entry);

    int64_t maximum;
    int64_t used = 0;
    Order entries; // most recently used first
    std::unordered_map<std::string_view, Order::iterator, NameHash> index;
};

} // namespace Render
