#pragma once
// What the GPU-side script functions (named buffers, pixels, copies, shaders and drawing)
// need of the script run they serve: its object image, its render section, its drawing
// target, its pixel options and read cache, and its shaders. The script instance provides
// it while a script function runs; tests provide a small one of their own.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "script/ScriptFunction.h"

namespace Media {
class ImageBuffer;
class ResourceBuffer;
class PixelShader;
class ComputeShader;
}
namespace Render {
class RenderSection;
}

namespace Plugin {

// A misuse that ends the script run as a Lua error with exactly this text.
using ScriptUsageError = ScriptError;

// The four pixel options of a run: the value form (0 colour, 1 "rgb", 2 "yc"), the get and
// put targets (0 object image, 1 frame) and the blend mode (below 0 replace).
struct ScriptPixelOptions {
    int32_t type = 0;
    int32_t get = 0;
    int32_t put = 0;
    int32_t blend = -1;
};

// The CPU copy (format 87, straight alpha) of the image the pixel reads come from, and the
// identity of that GPU image.
struct ScriptPixelCache {
    std::shared_ptr<Media::ImageBuffer> image;
    const void* source = nullptr;

    void clear()
    {
        image.reset();
        source = nullptr;
    }
};

class ScriptBufferHost {
public:
    virtual ~ScriptBufferHost() = default;

    // The object image, or null.
    virtual Media::ResourceBuffer* objectImage() = 0;
    // Makes the buffer the object image, freeing the one it replaces.
    virtual void setObjectImage(std::unique_ptr<Media::ResourceBuffer> image) = 0;
    // The section of an effect run; throws "not effect script." for any other run.
    virtual Render::RenderSection& renderSection() = 0;
    // The buffer obj.setoption "drawtarget" chose (empty: the frame).
    virtual std::shared_ptr<Media::ResourceBuffer>& drawingTarget() = 0;
    virtual ScriptPixelOptions& pixelOptions() = 0;
    virtual ScriptPixelCache& pixelCache() = 0;
    // Reads the obj fields back from the script and writes them again, so obj.w and obj.h
    // follow a new object image.
    virtual void refreshObjectFields() = 0;
    // The script drew the object itself, so the effect does not draw it again.
    virtual void setDrawn() = 0;
    // The source of the run's SCRIPT log lines.
    virtual std::u16string_view scriptName() = 0;
    // The folder of the script file ("image:" sources are relative to it).
    virtual std::u16string_view scriptFolder() = 0;
    // The shaders of the running script effect by name, or null; throws "not effect
    // script." for any other run.
    virtual Media::PixelShader* findPixelShader(std::string_view name) = 0;
    virtual Media::ComputeShader* findComputeShader(std::string_view name) = 0;
};

} // namespace Plugin
