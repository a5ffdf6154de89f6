#pragma once
// The process-wide set of shared graphics resources: stroke styles, the style fonts, the
// built-in figure outlines, the GPU state tables and embedded shader tables, the figure
// and transition lists, and the two noise images of the noise and raster filters. Built
// once at start-up after the graphics services; what is made on first use (fonts, states,
// noise images) is made once, under a lock, by whichever thread asks first.
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "resource/FigureList.h"
#include "resource/FigureOutlines.h"
#include "resource/StrokeStyleList.h"
#include "resource/ShaderTables.h"
#include "resource/TextFormat.h"
#include "resource/TransitionList.h"
#include "shader/BlendStateList.h"
#include "shader/ComResource.h"
#include "shader/RasterizerStateList.h"
#include "shader/SamplerStateList.h"
#include "system/Service.h"

namespace Resource {

// A resource made by its generator on first use; an empty generator is refused.
template <class T>
using SharedResource = Media::ComResource<T>;

class ResourceService : public System::Service<ResourceService> {
public:
    // The style fonts, by their keys in the "Font" section of the style file.
    enum FontIndex {
        kFontControl,        // "Control"
        kFontControlSmall,   // the family of "Control" at 0.8 times its size
        kFontEditControl,    // "EditControl"
        kFontLayerObject,    // "LayerObject"
        kFontPreviewTime,    // "PreviewTime"
        kFontTimeGauge,      // "TimeGauge"
        kFontLevelMeter,     // "LevelMeter"
        kFontFooter,         // "Footer"
        kFontTextEdit,       // "TextEdit"
        kFontLog,            // "Log"
        kFontCount,
    };

    // The figure and transition lists read their folders once, here (a file-name variable
    // is expanded). Throws when a shader cannot be loaded; what was built goes again.
    explicit ResourceService(const std::u16string& figureFolder = u"%Figure%",
        const std::u16string& transitionFolder = u"%Transition%");
    ~ResourceService();
    ResourceService(const ResourceService&) = delete;
    ResourceService& operator=(const ResourceService&) = delete;

    // The acquired service; throws when it is not acquired.
    static ResourceService& Get();

    const Platform::StrokeStyle& strokeStyle(StrokeStyleList::Index index) const { return StrokeStyleList::get(index); }
    // A missing key or a size that is not a number fails at the font's first use.
    const TextFormat& font(FontIndex index) const { return *fonts.at(index); }
    const FigureOutlines& figureOutlines() const { return *outlines; }
    Shader::SamplerStateList& samplerStates() { return *samplers; }
    Shader::BlendStateList& blendStates() { return *blends; }
    Shader::RasterizerStateList& rasterizerStates() { return *rasterizers; }
    // Made by the first caller (from any thread) when the device was still being made as the
    // service started; start-up makes them once the device is there.
    ShaderTables& shaders();
    // Image-set shader `index` asked for only when used: for what is made before the shader
    // tables (while start-up still waits for the device).
    std::function<Media::PixelShader&()> imageShaderAtUse(size_t index)
    {
        return [this, index]() -> Media::PixelShader& { return shaders().image(index); };
    }
    const FigureList& figureList() const { return *figures; }
    const TransitionList& transitionList() const { return *transitions; }
    // The constants of transition image masks; written and drawn under the GPU context's lock.
    Media::ConstantBufferCommon& transitionConstants() { return *transitionConstant; }
    // 256 x 256, format 41: every value (i + 0.5) / 65536 once, shuffled.
    Media::ResourceBuffer& shuffledRampImage() { return *rampImage.createResource(); }
    // 256 x 256, format 41: smoothed noise from -0.5 to 0.5.
    Media::ResourceBuffer& smoothedNoiseImage() { return *noiseImage.createResource(); }
    // Whether the noise images exist yet (they are made by the first effect that reads them).
    bool noiseImagesCreated() const { return rampImage.created() || noiseImage.created(); }

private:
    // Members in the order of building; they go in the reverse.
    std::array<std::unique_ptr<TextFormat>, kFontCount> fonts;
    const FigureOutlines* outlines = nullptr;
    Shader::SamplerStateList* samplers = nullptr;
    Shader::BlendStateList* blends = nullptr;
    Shader::RasterizerStateList* rasterizers = nullptr;
    std::unique_ptr<ShaderTables> shaderTables;
    std::once_flag shaderTablesMade;
    std::unique_ptr<FigureList> figures;
    std::unique_ptr<TransitionList> transitions;
    std::unique_ptr<Media::ConstantBufferCommon> transitionConstant;
    SharedResource<Media::ResourceBuffer> rampImage;
    SharedResource<Media::ResourceBuffer> noiseImage;
};

// Mix-in bases through which classes reach the parts of the service.
class FontResource {
protected:
    const TextFormat& styleFont(ResourceService::FontIndex index) const { return ResourceService::Get().font(index); }
};

class StrokeStyleResource {
protected:
    static const Platform::StrokeStyle& strokeStyle(StrokeStyleList::Index index)
    {
        return StrokeStyleList::get(index);
    }
};

class ShaderResource {
protected:
    ShaderTables& shaderTables() const { return ResourceService::Get().shaders(); }
};

class ShaderStateResource {
protected:
    Shader::SamplerStateList& samplerStates() const { return ResourceService::Get().samplerStates(); }
    Shader::BlendStateList& blendStates() const { return ResourceService::Get().blendStates(); }
    Shader::RasterizerStateList& rasterizerStates() const { return ResourceService::Get().rasterizerStates(); }
};

class FigureResource {
protected:
    const FigureList& figureList() const { return ResourceService::Get().figureList(); }
};

class TransitionResource {
protected:
    const TransitionList& transitionList() const { return ResourceService::Get().transitionList(); }
};

} // namespace Resource
