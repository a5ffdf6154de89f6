/*
 * Turns the buffer names of scripts into wrapped GPU images. Reading and shader binding share
 * findExisting, which never makes an image, while getWriteBuffer may create or replace one to
 * reach the size asked for. Cache entries are wrapped together with a shared owner; the object
 * image and the frame are held by reference alone. A failed lookup is logged and yields null or
 * leaves the list as it was.
 */
#include "script/ScriptBufferNames.h"

#include <string>

#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/RenderSection.h"
#include "render/ResourceCache.h"
#include "resource/ResourceService.h"
#include "system/Exception.h"
#include "system/Log.h"

namespace Plugin {
namespace {

constexpr std::string_view kObject = "object";
constexpr std::string_view kTempBuffer = "tempbuffer";
constexpr std::string_view kFrameBuffer = "framebuffer";
constexpr std::string_view kRandom = "random";

std::unique_ptr<Media::ShaderBufferInstance> wrap(Media::ResourceBuffer& buffer,
    std::shared_ptr<Media::ResourceBuffer> keep = {})
{
    return std::make_unique<Media::ShaderResourceBuffer>(buffer, std::move(keep));
}

// The resolution shared by reading and shader binding: the image as it is, or nothing.
std::unique_ptr<Media::ShaderBufferInstance> findExisting(ScriptBufferHost& host, std::string_view name)
{
    if (name == kObject) {
        if (auto* image = host.objectImage())
            return wrap(*image);
        return nullptr;
    }
    if (name == kTempBuffer || isCacheBufferName(name)) {
        // The entry is passed twice: as the image to use and as the owner that keeps it alive
        // should the cache drop it.
        if (auto entry = scriptResourceCache(host).find(name))
            return wrap(*entry, entry);
        return nullptr;
    }
    if (name == kFrameBuffer) {
        if (auto* frame = findFrameBuffer(host))
            return std::make_unique<Media::ShaderRenderBuffer>(*frame);
        return nullptr;
    }
    return nullptr;
}

} // namespace

bool isCacheBufferName(std::string_view name) { return name.starts_with("cache:"); }

Media::RenderBuffer* findFrameBuffer(ScriptBufferHost& host)
{
    auto* frame = host.renderSection().state.target;
    // A target without a texture counts as no frame, so callers can use the result after a single
    // null test.
    return frame && frame->getTexture() ? frame : nullptr;
}

Render::ResourceCache& scriptResourceCache(ScriptBufferHost& host)
{
    auto& section = host.renderSection();
    // The fallback cache below is made when a thread first gets there and lasts as long as the
    // thread, so its named buffers carry over from one run to the next.
    if (section.cache)
        return *section.cache;
    // A section made outside the render workers (a tool's own run) has no cache: its thread
    // keeps one, as a worker would.
    thread_local Render::ResourceCache own(int64_t(1920) * 1080 * 4);
    return own;
}

std::shared_ptr<Media::ResourceBuffer> getOrCreateCacheEntry(Render::ResourceCache& cache, std::string_view name,
    uint32_t width, uint32_t height)
{
    auto buffer = cache.find(name);
    // Both sides must match: a 640x480 entry asked for at 640x360 is replaced. Anyone still
    // holding the old buffer keeps it through their own shared pointer.
    if (!buffer || buffer->getWidth() != width || buffer->getHeight() != height)
        buffer = std::make_shared<Media::ResourceBuffer>(width, height);
    cache.add(name, buffer);
    return buffer;
}

void logInvalidBuffer(ScriptBufferHost& host, std::string_view name)
{
    // The name is copied because a string_view need not end in a zero, which %s relies on.
    System::Log::script(host.scriptName(), "invalid buffer type. name=%s", std::string(name).c_str());
}

std::unique_ptr<Media::ShaderBufferInstance> findReadBuffer(ScriptBufferHost& host, std::string_view name)
{
    auto found = findExisting(host, name);
    if (!found)
        logInvalidBuffer(host, name);
    return found;
}

std::unique_ptr<Media::ShaderBufferInstance> getWriteBuffer(ScriptBufferHost& host, std::string_view name,
    uint32_t width, uint32_t height)
{
    if (name == kObject) {
        auto* image = host.objectImage();
        // An image that already has the right size is reused with its content. Otherwise ownership
        // of the new one moves to the host, so the pointer has to be fetched again.
        if (!image || image->getWidth() != width || image->getHeight() != height) {
            host.setObjectImage(std::make_unique<Media::ResourceBuffer>(width, height));
            image = host.objectImage();
        }
        return wrap(*image);
    }
    if (name == kTempBuffer || isCacheBufferName(name)) {
        auto entry = getOrCreateCacheEntry(scriptResourceCache(host), name, width, height);
        return wrap(*entry, entry);
    }
    if (name == kFrameBuffer) {
        if (auto* frame = findFrameBuffer(host)) {
            // The frame is never resized here: with a 1920x1080 frame, a request for 1280x720 logs
            // the size message and gives null. With no frame at all, control falls through to the
            // invalid name message.
            if (frame->getWidth() == width && frame->getHeight() == height)
                return std::make_unique<Media::ShaderRenderBuffer>(*frame);
            System::Log::script(host.scriptName(), "different buffer size");
            return nullptr;
        }
    }
    logInvalidBuffer(host, name);
    return nullptr;
}

void appendShaderBuffer(ScriptBufferHost& host, Media::ShaderBufferList& list, std::string_view name,
    ShaderBufferUse use)
{
    auto found = findExisting(host, name);
    // findExisting does not know this name, so it resolves for shader inputs alone; as an output
    // it ends in the log line below.
    if (!found && name == kRandom && use == ShaderBufferUse::kInput)
        found = wrap(Resource::ResourceService::Get().shuffledRampImage());
    if (found)
        list.push_back(std::move(found));
    else
        logInvalidBuffer(host, name);
}

void clearPixelCacheFor(ScriptBufferHost& host, const Media::ShaderBufferList& list)
{
    // The cached CPU copy goes stale once its GPU image is written. Images are compared by
    // address, and an empty cache matches nothing. One match is enough, since clearing also resets
    // the source.
    auto& cache = host.pixelCache();
    for (const auto& buffer : list)
        if (cache.source && buffer->getResource() == cache.source) {
            cache.clear();
            return;
        }
}

} // namespace Plugin
