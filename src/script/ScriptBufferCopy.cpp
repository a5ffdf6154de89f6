/*
 * Copies pictures between the buffers a script names: the object's image, cache entries, the
 * frame, and image files, which can only be sources. copyBuffer expands short names, sorts both
 * names into a Place and branches on the source. Frame, object and cache sources reach a cache
 * entry or the frame through a GPU draw in copyPass, while the object's image is replaced by
 * handing the host another buffer. A missing or unreadable source returns false, whereas a pairing
 * that is not supported throws ScriptUsageError. clearBuffer uses the same sorting but fills a
 * buffer with one colour.
 */
#include "script/ScriptBufferCopy.h"

#include <memory>
#include <string>

#include "cache/CacheService.h"
#include "cache/ImageCache.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/RenderSection.h"
#include "render/ResourceCache.h"
#include "resource/ResourceService.h"
#include "script/ScriptBufferNames.h"
#include "system/Text.h"

namespace Plugin::ScriptBufferCopy {
namespace {

constexpr size_t kCopyShader = 2;

enum class Place { Object, Cache, Frame, Image, Other };

// Matching is exact and expects long names, so callers expand short forms first. "tempbuffer" is
// handled as a cache entry, and "image:" needs only its prefix to match.
Place placeOf(std::string_view name)
{
    if (name == "object")
        return Place::Object;
    if (name == "tempbuffer" || isCacheBufferName(name))
        return Place::Cache;
    if (name == "framebuffer")
        return Place::Frame;
    if (name.starts_with("image:"))
        return Place::Image;
    return Place::Other;
}

std::string_view longSourceName(std::string_view name)
{
    if (name == "frm")
        return "framebuffer";
    if (name == "tmp")
        return "tempbuffer";
    if (name == "obj")
        return "object";
    return name;
}

// Unlike the source side, "frm" is not expanded here; a destination has to spell out
// "framebuffer".
std::string_view longDestinationName(std::string_view name)
{
    if (name == "tmp")
        return "tempbuffer";
    if (name == "obj")
        return "object";
    return name;
}

[[noreturn]] void invalidType() { throw ScriptUsageError("invalid buffer type"); }

// Every destination pixel takes the source texel at its own position, blending off.
void copyPass(Media::ShaderBufferInstance& destination, Media::ShaderBufferInstance& source)
{
    auto& service = Media::Direct3DService::Get();
    auto& context = service.context();
    // Held to the end of the function, so the target, texture and draw stay together as one unit
    // on the shared context.
    auto lock = context.lock();
    auto* view = source.getShaderResourceView();
    destination.bindRenderTarget();
    context.setTexture(0, view);
    Resource::ResourceService::Get().shaders().image(kCopyShader).draw(
        Shader::BlendStateList::shared()[Shader::BlendStateList::kCopy].createResource(), nullptr);
    // Both bindings are released because a texture cannot be read and rendered to at once, and
    // either buffer may take the other role in the next pass.
    context.setTexture(0, nullptr);
    context.setRenderTarget(nullptr);
}

// The picture of a file named after "image:", relative to the script's folder unless it is
// absolute.
std::shared_ptr<Media::ImageBuffer> loadImage(ScriptBufferHost& host, std::string_view file)
{
    std::u16string path = System::Utf8ToWide(file);
    // A leading slash or backslash, or ":\" as in "C:\a.png", marks an absolute path.
    const bool absolute = path.starts_with(u"/") || path.starts_with(u"\\") || path.find(u":\\") != std::u16string::npos;
    if (!absolute) {
        // With folder "/home/scripts", "pics/a.png" becomes "/home/scripts/pics/a.png". An empty
        // folder leaves the path as given.
        std::u16string folder(host.scriptFolder());
        if (!folder.empty() && !folder.ends_with(u'/'))
            folder += u'/';
        path = folder + path;
    }
    // Without a cache service the result is null, which copyBuffer treats like an unreadable
    // picture.
    auto* caches = Cache::CacheService::get();
    return caches ? caches->getImageCache().getImage(path) : nullptr;
}

void copyToCache(ScriptBufferHost& host, std::string_view destination, Media::ShaderBufferInstance& source)
{
    // The entry is requested at the source's size because copyPass does not scale.
    auto entry = getOrCreateCacheEntry(scriptResourceCache(host), destination, source.getWidth(), source.getHeight());
    Media::ShaderResourceBuffer target(*entry, entry);
    copyPass(target, source);
}

void copyToFrame(ScriptBufferHost& host, Media::ShaderBufferInstance& source)
{
    // The frame's size is never changed to fit: a 640x480 source for a 1280x720 frame throws, and
    // so does a missing frame.
    auto* frame = findFrameBuffer(host);
    if (!frame || frame->getWidth() != source.getWidth() || frame->getHeight() != source.getHeight())
        throw ScriptUsageError("different buffer size");
    Media::ShaderRenderBuffer target(*frame);
    copyPass(target, source);
}

} // namespace

bool copyBuffer(ScriptBufferHost& host, std::string_view destinationName, std::string_view sourceName)
{
    const std::string_view source = longSourceName(sourceName);
    const std::string_view destination = longDestinationName(destinationName);
    host.renderSection(); // "not effect script." before anything else
    const Place from = placeOf(source), to = placeOf(destination);
    // A picture that cannot be read is reported by the result alone, whatever the destination.
    std::shared_ptr<Media::ImageBuffer> picture;
    // Six is the length of "image:", so "image:a.png" loads "a.png".
    if (from == Place::Image && !(picture = loadImage(host, source.substr(6))))
        return false;
    // Past this check the destination is Object, Cache or Frame, which the plain else branches
    // below depend on.
    if (from == Place::Other || to == Place::Other || to == Place::Image)
        invalidType();

    switch (from) {
    case Place::Frame: {
        auto* frame = findFrameBuffer(host);
        // Tested before the null check, so frame to frame throws even when there is no frame.
        if (to == Place::Frame)
            invalidType();
        if (!frame)
            return false;
        if (to == Place::Object)
            host.setObjectImage(frame->copyToResourceBuffer(true));
        else {
            Media::ShaderRenderBuffer wrapped(*frame);
            copyToCache(host, destination, wrapped);
        }
        break;
    }
    case Place::Object: {
        auto* image = host.objectImage();
        // Here the order is reversed: with no image, or one of zero size, even object to object
        // returns false instead of throwing.
        if (!image || !image->getWidth() || !image->getHeight())
            return false;
        if (to == Place::Object)
            invalidType();
        Media::ShaderResourceBuffer wrapped(*image);
        if (to == Place::Cache)
            copyToCache(host, destination, wrapped);
        else
            copyToFrame(host, wrapped);
        break;
    }
    case Place::Cache: {
        auto entry = scriptResourceCache(host).find(source);
        if (!entry)
            return false;
        // The object gets its own copy, so later changes to its image do not reach the cache
        // entry.
        if (to == Place::Object)
            host.setObjectImage(entry->clone());
        else {
            Media::ShaderResourceBuffer wrapped(*entry, entry);
            if (to == Place::Cache)
                copyToCache(host, destination, wrapped);
            else
                copyToFrame(host, wrapped);
        }
        break;
    }
    case Place::Image: {
        if (to == Place::Frame)
            invalidType();
        // The loaded picture is shared with others, so a new buffer is built from it that the
        // object or the script's cache can own.
        auto buffer = std::make_unique<Media::ResourceBuffer>(*picture, Media::YUVformat::Choice{});
        if (to == Place::Object)
            host.setObjectImage(std::move(buffer));
        else
            scriptResourceCache(host).add(destination, std::shared_ptr<Media::ResourceBuffer>(std::move(buffer)));
        break;
    }
    case Place::Other:
        invalidType();
    }

    // Only successful copies get here. A new object image makes the object's fields and the cached
    // pixels out of date. A copy to "tempbuffer" may have put another entry under that name, so a
    // drawing target already in use is looked up again; when none is set, none is introduced.
    if (to == Place::Object) {
        host.refreshObjectFields();
        host.pixelCache().clear();
    } else if (destination == "tempbuffer" && host.drawingTarget())
        host.drawingTarget() = scriptResourceCache(host).find("tempbuffer");
    return true;
}

// Takes long names only, as no short form is expanded here. Without a colour the buffer becomes
// fully transparent black; with one it becomes opaque. A buffer that does not exist is skipped
// silently.
void clearBuffer(ScriptBufferHost& host, std::string_view name, std::optional<int64_t> colour)
{
    float rgba[4] = {0, 0, 0, 0};
    if (colour) {
        // The colour is packed as 0xRRGGBB and higher bits are ignored: 0xFF8000 gives red 1.0,
        // green 128/255 (about 0.5) and blue 0.
        rgba[0] = float((*colour >> 16) & 255) / 255.0f;
        rgba[1] = float((*colour >> 8) & 255) / 255.0f;
        rgba[2] = float(*colour & 255) / 255.0f;
        rgba[3] = 1.0f;
    }
    switch (placeOf(name)) {
    case Place::Object:
        if (auto* image = host.objectImage(); image && image->getTexture())
            image->clear(rgba);
        return;
    case Place::Cache:
        if (auto entry = scriptResourceCache(host).find(name); entry && entry->getTexture())
            entry->clear(rgba);
        return;
    case Place::Frame:
        if (auto* frame = findFrameBuffer(host))
            Media::Direct3DService::Get().context().clear(*frame->getTexture(), rgba);
        return;
    // Image names land here too, since a file is not a buffer that can be cleared.
    default:
        throw ScriptUsageError("invalid buffer type. target");
    }
}

} // namespace Plugin::ScriptBufferCopy
