#pragma once
// Runs the script typed into it on the object. The script arrives inside a project, so it
// runs in a restricted state of its own.
#include "effect/BuiltinEffect.h"
#include "effect/ScriptSource.h"

namespace Effect {

class ScriptEdit : public BuiltinEffect<ScriptEdit> {
public:
    ScriptEdit();
    static const EffectKind kind;

    void createCommonResource() override;
    void shareResource(const EffectBase& other) override;
    void filterVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section,
        std::unique_ptr<Media::ResourceBuffer>& in) override;

private:
    std::shared_ptr<const ScriptSource> common; // the default engine
};

} // namespace Effect
