#pragma once
// The picture of the object drawn just before this one.
#include "effect/BuiltinEffect.h"

namespace Effect {

class BeforeObjectLoad : public BuiltinEffect<BeforeObjectLoad> {
public:
    BeforeObjectLoad();
    static const EffectKind kind;

    void inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section) override;
};

} // namespace Effect
