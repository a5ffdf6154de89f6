#pragma once
// The effect a filter plugin becomes: one item per parameter record of the plugin, made
// from the defaults taken when the plugin registered, and the two processing bodies that
// hand the object's picture (8-bit straight RGBA, converted on the GPU only when the plugin
// asks) or its sound (planar float) to the plugin.
//
// A plugin that faults is shown once and not called again; its effects then pass what
// they receive on unchanged, so a project that uses it still renders.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effect/EffectBase.h"
#include "plugin/FilterPlugin.h"

namespace Effect {
class EffectItemFile;
}

namespace Plugin {

class FilterPluginEffect : public Effect::EffectBase {
public:
    explicit FilterPluginEffect(std::shared_ptr<FilterPlugin> plugin);
    ~FilterPluginEffect() override;

    void inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section) override;
    void filterVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section,
        std::unique_ptr<Media::ResourceBuffer>& in) override;
    void inputAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section) override;
    void filterAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section,
        std::unique_ptr<Media::AudioBuffer>& in) override;
    int32_t getSeparateAudioInfo(int32_t which) const override;
    // A dropped file goes to the first file item; the media information shows its path.
    bool onRequest(const Effect::EffectRequest& request) override;
    bool acceptsFile(const std::u16string& path) const override;
    std::shared_ptr<Effect::EffectBase> clone() const override;

    // Writes every item's value at the section's frame into the plugin's records. Callers
    // hold the plugin's record lock until the call that reads them has returned.
    void updateTableItems(const Render::RenderSection& section);

    const std::shared_ptr<FilterPlugin>& getPlugin() const { return plugin; }

private:
    struct VideoCall;
    struct AudioCall;
    void runVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section,
        std::unique_ptr<Media::ResourceBuffer> in, const char* place);
    void runAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section,
        std::unique_ptr<Media::AudioBuffer> in, const char* place);
    // One processing call with the records filled and the call's context current; empty
    // when the plugin faulted or was disabled (the input is then passed on).
    template <class Call, class Record>
    std::optional<bool> invoke(Call& call, bool (*proc)(Record*), const char* callText, const char* place,
        const Render::RenderSection& section);
    // True when the plugin may run; a disabled plugin is skipped with one WARN.
    bool usable() const;
    // The plugin faulted: shown once, disabled for the rest of the session.
    void faulted(const PluginFault& fault) const;

    // The first item of the file kind, or null.
    Effect::EffectItemFile* firstFileItem() const;

    std::shared_ptr<FilterPlugin> plugin;
    std::vector<std::unique_ptr<Effect::EffectItem>> owned;
    // File items hand the plugin an expanded path that lives through the call.
    std::vector<std::u16string> expandedPaths;
};

} // namespace Plugin
