/*
 * Assembles the shared graphics resources in one constructor and hands them out through the
 * service. Fonts and noise images only get generators here, while the lists are read at once and
 * the state tables are borrowed by pointer. Shader tables are made either here or by the first
 * call to shaders().
 */
#include "resource/ResourceService.h"

#include "media/Direct3DService.h"
#include "resource/NoiseImage.h"
#include "system/Exception.h"

namespace Resource {
namespace {

// The keys of the style fonts; the second font has none (it follows the first).
constexpr const char* kFontKeys[ResourceService::kFontCount] = {
    "Control", nullptr, "EditControl", "LayerObject", "PreviewTime", "TimeGauge", "LevelMeter", "Footer",
    "TextEdit", "Log",
};

constexpr float kSmallFontRatio = 0.8f;

} // namespace

ResourceService::ResourceService(const std::u16string& figureFolder, const std::u16string& transitionFolder)
{
    for (int i = 0; i < kFontCount; ++i) {
        if (kFontKeys[i]) {
            fonts[i] = std::make_unique<TextFormat>(TextFormat::fromStyle(kFontKeys[i]));
            continue;
        }
        // The keyless font comes after the one it is based on, so that entry already exists, and
        // the captured pointer stays good because the array holds it by unique_ptr. Its name and
        // size are read only when the small font is first used: size 20 gives 16.
        const TextFormat* base = fonts[kFontControl].get();
        fonts[i] = std::make_unique<TextFormat>([base] {
            return TextFormat::create(base->getName(), base->getSize() * kSmallFontRatio);
        });
    }
    outlines = &FigureOutlines::get();
    samplers = &Shader::SamplerStateList::shared();
    blends = &Shader::BlendStateList::shared();
    rasterizers = &Shader::RasterizerStateList::shared();
    // A device still being made would hold up the constructor, so the tables then wait for the
    // first call to shaders().
    if (auto* direct3D = Media::Direct3DService::get(); !direct3D || direct3D->deviceReady())
        shaders();
    transitionConstant = std::make_unique<Media::ConstantBufferCommon>(16);
    rampImage.setGenerator([] { return std::shared_ptr<Media::ResourceBuffer>(NoiseImage::createShuffledRamp()); });
    noiseImage.setGenerator([] { return std::shared_ptr<Media::ResourceBuffer>(NoiseImage::createSmoothedNoise()); });
    figures = std::make_unique<FigureList>(figureFolder);
    transitions = std::make_unique<TransitionList>(transitionFolder);
}

ResourceService::~ResourceService()
{
    // The GPU images go before the device does; the lists and tables follow as members.
    noiseImage.release();
    rampImage.release();
}

ShaderTables& ResourceService::shaders()
{
    // If loading throws, the flag stays unset and the next call tries again; callers arriving
    // meanwhile wait for the result.
    std::call_once(shaderTablesMade, [this] { shaderTables = std::make_unique<ShaderTables>(); });
    return *shaderTables;
}

ResourceService& ResourceService::Get()
{
    ResourceService* service = get();
    if (!service)
        throw System::Exception::make("Resource::ResourceService::Get", "ResourceService not acquired.");
    return *service;
}

} // namespace Resource
