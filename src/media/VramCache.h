#pragma once
// Pictures of image files on the GPU, shared by everything that draws them (the textures
// of models among others). Each file is decoded and uploaded once and kept by path until
// the byte budget pushes out the least recently used; a file that does not fit the budget
// at all is uploaded for the caller alone. A file that cannot be read gives an empty
// pointer, and is not tried again until clear().
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"
#include "system/Service.h"

namespace Media {
class ResourceConvert;
}

namespace Cache {

class VramCache : public System::Service<VramCache> {
public:
    // Decodes frame 0 of a file, or returns empty when it cannot. The image cache installs
    // its own; the default reads the file through the platform's image readers.
    using ImageLoader = std::function<std::shared_ptr<Media::ImageBuffer>(const std::u16string& path)>;

    static constexpr uint64_t kDefaultCapacity = uint64_t(384) << 20;

    explicit VramCache(uint64_t capacityBytes = kDefaultCapacity, ImageLoader loader = {});
    ~VramCache();
    VramCache(const VramCache&) = delete;
    VramCache& operator=(const VramCache&) = delete;

    // The file's picture in the working format, or empty when it cannot be read.
    std::shared_ptr<Media::ResourceBuffer> getImage(const std::u16string& path);
    // Forgets every picture and every failed file.
    void clear();
    uint64_t usedBytes() const;

    // The default loader: 8-bit RGBA with straight alpha; empty (with a warning) when the
    // file cannot be decoded.
    static std::shared_ptr<Media::ImageBuffer> readImageFile(const std::u16string& path);

private:
    struct Entry {
        std::shared_ptr<Media::ResourceBuffer> image;
        uint64_t bytes = 0;
        std::list<std::u16string>::iterator use;
    };
    void evictFor(uint64_t bytes);

    const uint64_t capacity;
    ImageLoader loader;
    mutable std::mutex mutex;
    std::unordered_map<std::u16string, Entry> entries;
    std::list<std::u16string> recent; // most recently used first
    std::unordered_set<std::u16string> failed;
    uint64_t used = 0;
    std::unique_ptr<Media::ResourceConvert> convert; // made on the first upload
};

} // namespace Cache
