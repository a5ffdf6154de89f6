#pragma once
// A Wavefront model file. It gives no picture: the model draws itself into the frame
// through the object's section, placed by the object's position, rotation and scale.
#include <string>

#include "cache/CacheKey.h"
#include "cache/CacheService.h"
#include "effect/BuiltinEffect.h"

namespace Effect {

class ModelLoad : public BuiltinEffect<ModelLoad>, public Cache::CacheInstance {
public:
    ModelLoad();
    static const EffectKind kind;

    void inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section) override;
    void preInputVideo(Render::RenderSection& section) override;
    std::u16string getDisplayName() const override;
    bool onRequest(const EffectRequest& request) override;
    bool acceptsFile(const std::u16string& path) const override;

    // The file with its leading variable expanded.
    std::u16string getPath() const;
    // The model cache's key: the path, behind "*" when the coordinates are adjusted, so
    // that both loads of one file are kept apart.
    Cache::ModelCacheKey getCacheKey() const;
};

} // namespace Effect
