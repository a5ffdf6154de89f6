#pragma once
// The buffer names of scripts and what each resolves to: "object" (the run's object image),
// "tempbuffer" and "cache:" names (entries of the render section's resource cache),
// "framebuffer" (the frame being drawn) and, for shader bindings only, "random" (the shared
// random texture). A name that does not resolve writes the SCRIPT line
// "invalid buffer type. name=%s" and yields nothing.
#include <cstdint>
#include <memory>
#include <string_view>

#include "script/ScriptBufferHost.h"
#include "script/ScriptBufferList.h"

namespace Media {
class RenderBuffer;
}
namespace Render {
class ResourceCache;
}

namespace Plugin {

bool isCacheBufferName(std::string_view name);
// The frame of the run's section, or null when it has none (or an empty one).
Media::RenderBuffer* findFrameBuffer(ScriptBufferHost& host);
// The section's named-buffer cache (the thread's own for a section without one); throws
// "not effect script." outside an effect run.
Render::ResourceCache& scriptResourceCache(ScriptBufferHost& host);
// The entry's buffer, made anew (content undefined) when it is missing or of another size;
// either way it becomes the most recent entry.
std::shared_ptr<Media::ResourceBuffer> getOrCreateCacheEntry(Render::ResourceCache& cache, std::string_view name,
    uint32_t width, uint32_t height);

void logInvalidBuffer(ScriptBufferHost& host, std::string_view name);

std::unique_ptr<Media::ShaderBufferInstance> findReadBuffer(ScriptBufferHost& host, std::string_view name);
// An image of exactly width x height under the name: the object image and cache entries are
// made or replaced at that size; the frame only serves at its own size ("different buffer
// size" otherwise).
std::unique_ptr<Media::ShaderBufferInstance> getWriteBuffer(ScriptBufferHost& host, std::string_view name,
    uint32_t width, uint32_t height);
// The shared random texture is only ever read: as an output it does not resolve.
enum class ShaderBufferUse { kInput, kOutput };
void appendShaderBuffer(ScriptBufferHost& host, Media::ShaderBufferList& list, std::string_view name,
    ShaderBufferUse use = ShaderBufferUse::kInput);

// Drops the pixel read cache when one of the list's images is the one it was read from.
void clearPixelCacheFor(ScriptBufferHost& host, const Media::ShaderBufferList& list);

} // namespace Plugin
