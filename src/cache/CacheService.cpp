/*
 * Builds the media caches and runs the operations that span them: shutdown, discarding and scene
 * switches. Their order follows the dependencies, with VRAM and waveforms handled before the
 * images and audio they read from.
 */
#include "cache/CacheService.h"

#include "plugin/InputService.h"

namespace Cache {

CacheService::CacheService()
{
    // Image and audio come first because the waveform and VRAM caches are constructed with
    // references to them.
    image = std::make_unique<ImageCache>(hooks);
    audio = std::make_unique<AudioCache>(hooks);
    model = std::make_unique<ModelCache>();
    waveform = std::make_unique<WaveformCache>(*audio, hooks);
    vram = std::make_unique<VramCache>(*image);
}

CacheService::~CacheService()
{
    stop();
    vram.reset();
    waveform.reset();
    model.reset();
    audio.reset();
    image.reset();
}

void CacheService::stop()
{
    // Loaders that wait on another cache (VRAM on images, waveforms on audio) stop first,
    // so the caches they wait on are still serving.
    waveform->setCancelBuilds(true);
    image->stopReadAhead();
    vram->getStore().stop();
    waveform->getStore().stop();
    model->getStore().stop();
    audio->getStore().stop();
    image->getStore().stop();
}

void CacheService::discardCaches()
{
    waveform->setCancelBuilds(true);
    image->waitReadAhead();
    vram->getStore().clear();
    waveform->getStore().clear();
    model->getStore().clear();
    audio->getStore().clear();
    image->getStore().clear();
    // Builds are allowed again only once the stores are empty.
    waveform->setCancelBuilds(false);
    if (auto* input = Plugin::InputService::get())
        input->clearFileCache();
    // Advanced last, so an input that sees the new generation reopens its file after the old ones
    // were closed.
    mediaGeneration.fetch_add(1);
}

void CacheService::prepareSceneSwitch()
{
    waveform->cancelAndWait();
    const auto sceneSourced = [](const CacheKey& key) { return isSceneName(key.name); };
    image->getStore().removeIf(sceneSourced);
    audio->getStore().removeIf(sceneSourced);
}

} // namespace Cache
