#pragma once
// Another scene of the project, played as a source: its frames and its sound come from the
// caches under the scene's source name, rendered on demand by the render workers.
#include "effect/BuiltinEffect.h"
#include "effect/object/InputMovieEffect.h"

namespace Effect {

class SceneLoad : public BuiltinEffect<SceneLoad>, public InputMovieEffect {
public:
    SceneLoad();
    static const EffectKind kind;

    void inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section) override;
    void preInputVideo(Render::RenderSection& section) override;
    void inputAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section) override;
    void preInputAudio(Render::RenderSection& section) override;
    std::u16string getDisplayName() const override;
    int32_t getSeparateAudioInfo(int32_t which) const override;
    bool onRequest(const EffectRequest& request) override;
};

} // namespace Effect
