/*
 * Adapts a running script instance to the interface the buffer functions work on. The constructor
 * copies the pixel options and read cache out of the instance and the destructor stores them back,
 * while the other members act on the instance directly. Changes made to the instance's own pixel
 * state in between are therefore overwritten.
 */
#include "script/ScriptBufferRun.h"

#include "effect/ScriptEffect.h"
#include "media/ImageBuffer.h"
#include "script/ScriptPlugin.h"

namespace Plugin {
namespace {

// An effect of another kind fails the cast and gives null, which the two shader lookups pass on as
// not found.
Effect::ScriptEffect::CommonResource* shaderSource(ScriptPluginInstance& run)
{
    auto* effect = dynamic_cast<Effect::ScriptEffect*>(&run.getEffect());
    return effect ? effect->resource.get() : nullptr;
}

} // namespace

ScriptBufferRun::ScriptBufferRun(ScriptPluginInstance& run) : run(run)
{
    const auto& o = run.pixelOptions;
    // The order is type, get, put, blend, and the destructor must write the same order back.
    options = {o[0], o[1], o[2], o[3]};
    // The cast is unchecked, so the instance's pixelCache must hold nothing but an ImageBuffer or
    // null.
    cache.image = std::static_pointer_cast<Media::ImageBuffer>(run.pixelCache);
    cache.source = run.pixelCacheSource;
}

ScriptBufferRun::~ScriptBufferRun()
{
    run.pixelOptions = {options.type, options.get, options.put, options.blend};
    run.pixelCache = cache.image;
    run.pixelCacheSource = cache.source;
}

Media::ResourceBuffer* ScriptBufferRun::objectImage() { return run.getVideoBuffer(); }

void ScriptBufferRun::setObjectImage(std::unique_ptr<Media::ResourceBuffer> image)
{
    run.setVideoBuffer(std::move(image));
}

Render::RenderSection& ScriptBufferRun::renderSection() { return run.getRenderVideoTarget(); }

std::shared_ptr<Media::ResourceBuffer>& ScriptBufferRun::drawingTarget() { return run.drawTarget; }

void ScriptBufferRun::refreshObjectFields()
{
    // Pulling comes first so that values the script has assigned are not lost when the fields are
    // written again.
    run.pullObjectFields();
    run.pushObjectFields();
}

void ScriptBufferRun::setDrawn() { run.drawn = true; }

std::u16string_view ScriptBufferRun::scriptName() { return run.source ? std::u16string_view(run.source->name) : u""; }

std::u16string_view ScriptBufferRun::scriptFolder()
{
    return run.source ? std::u16string_view(run.source->folder) : u"";
}

Media::PixelShader* ScriptBufferRun::findPixelShader(std::string_view name)
{
    auto* source = shaderSource(run);
    return source ? source->getPixelShader(name) : nullptr;
}

Media::ComputeShader* ScriptBufferRun::findComputeShader(std::string_view name)
{
    auto* source = shaderSource(run);
    return source ? source->getComputeShader(name) : nullptr;
}

} // namespace Plugin
