/*
 * Hands out shared GPU pictures by path, keeping them in least-recently-used order. A request
 * tries the kept pictures, then the known failures, then the loader and the converter. The map,
 * the use list and the byte total describe the same pictures, so they change together under one
 * mutex.
 */
#include "media/VramCache.h"

#include <cstring>
#include <exception>

#include "media/PixelFormat.h"
#include "media/ResourceConvert.h"
#include "platform/image/ImageFile.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Cache {

VramCache::VramCache(uint64_t capacityBytes, ImageLoader imageLoader)
    : capacity(capacityBytes), loader(imageLoader ? std::move(imageLoader) : ImageLoader(&readImageFile))
{
}

// Defined here because the header only forward-declares the converter, whose full type the
// unique_ptr needs to destroy it.
VramCache::~VramCache() = default;

std::shared_ptr<Media::ImageBuffer> VramCache::readImageFile(const std::u16string& path)
{
    try {
        const Platform::DecodedImage decoded = Platform::ImageFile::read(System::WideToUtf8(path));
        auto image = Media::ImageBuffer::makeShared(Media::PixelFormat::kRGBA8, decoded.width, decoded.height);
        const size_t row = size_t(decoded.width) * 4;
        for (int32_t y = 0; y < decoded.height; ++y)
            std::memcpy(image->row(y), decoded.rgba.data() + row * size_t(y), row);
        return image;
    } catch (const std::exception& e) {
        System::Log::warn("Cache::VramCache::getImage", "image file read failed : %s (%s)",
            System::WideToUtf8(path).c_str(), e.what());
        return nullptr;
    }
}

std::shared_ptr<Media::ResourceBuffer> VramCache::getImage(const std::u16string& path)
{
    // Held through decoding and upload, so a second request for the same path waits and then finds
    // the result; a loader must not call back into this cache.
    std::lock_guard lock(mutex);
    if (auto found = entries.find(path); found != entries.end()) {
        // Moving the node by splice keeps the iterator stored in the entry valid.
        recent.splice(recent.begin(), recent, found->second.use);
        return found->second.image;
    }
    if (failed.count(path))
        return nullptr;
    const auto decoded = loader(path);
    if (!decoded) {
        failed.insert(path);
        return nullptr;
    }
    std::shared_ptr<Media::ResourceBuffer> image;
    try {
        if (!convert)
            convert = std::make_unique<Media::ResourceConvert>();
        image = convert->convert(*decoded, Media::YUVformat::Choice{});
    } catch (const std::exception& e) {
        // A picture the GPU cannot take now (memory, an unusual format) is tried again next time.
        System::Log::warn("Cache::VramCache::getImage", "image upload failed : %s (%s)",
            System::WideToUtf8(path).c_str(), e.what());
        return nullptr;
    }
    // Counted at 8 bytes per pixel: 1920 x 1080 costs 16,588,800 bytes, so 24 such pictures fit
    // the default budget.
    const uint64_t bytes = uint64_t(image->getWidth()) * image->getHeight() * 8;
    if (bytes > capacity)
        return image; // too large to keep: this caller's alone
    evictFor(bytes);
    recent.push_front(path);
    entries.emplace(path, Entry{image, bytes, recent.begin()});
    used += bytes;
    return image;
}

void VramCache::evictFor(uint64_t bytes)
{
    while (!recent.empty() && used + bytes > capacity) {
        // Looked up before pop_back destroys the path. Erasing drops only the cache's reference,
        // so callers keep their pictures.
        auto entry = entries.find(recent.back());
        used -= entry->second.bytes;
        entries.erase(entry);
        recent.pop_back();
    }
}

void VramCache::clear()
{
    std::lock_guard lock(mutex);
    entries.clear();
    recent.clear();
    failed.clear();
    used = 0;
}

uint64_t VramCache::usedBytes() const
{
    std::lock_guard lock(mutex);
    return used;
}

} // namespace Cache
