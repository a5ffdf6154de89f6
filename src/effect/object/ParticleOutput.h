#pragma once
// Emits copies of the object's picture as particles. Every particle is a function of its
// index and of time alone, so any frame renders on its own and the same every time; all
// particles of a frame are one vertex list drawn by one object draw.
#include <cstdint>
#include <memory>

#include "effect/BuiltinEffect.h"
#include "effect/MoveEffect.h"
#include "effect/object/OutputShaderEffect.h"

namespace Media {
class VertexList;
}

namespace Effect {

class ParticleOutput : public BuiltinEffect<ParticleOutput, MoveEffect>, public OutputShaderEffect {
public:
    // The per-particle random numbers: 64-bit wrapping arithmetic, seeded by the particle's
    // index, its layer and the object's start frame.
    struct Random {
        static uint64_t key(int32_t layer, int32_t start);
        static uint64_t seed(uint64_t key, int32_t n);
        static uint64_t next(uint64_t s);
        // A number in [0, 1] of single precision.
        static float unit(uint64_t s);
    };

    ParticleOutput();
    // A new particle object starts with a figure to emit.
    const EffectDefine* getObjectInputEffect() const override;
    void outputVideo(Render::RenderSection& section, Media::RenderBuffer& target, Media::ResourceBuffer& image) override;
    OutputView getOutputView(Render::RenderSection& section) override;

    // Replaces the section's list by the particles of its frame at rate particles per second,
    // the newest first, each a copy of the template list.
    void emitParticles(Render::RenderSection& section, const std::shared_ptr<Media::VertexList>& templateList,
        double rate);
    // Appends particle n, born at frame birth and age seconds old, to the section's list:
    // the template's vertices placed, turned, scaled and faded as the items say at birth.
    void generateParticle(Render::RenderSection& section, const std::shared_ptr<Media::VertexList>& templateList,
        int32_t n, double birth, double age);

    // At most this many particles are drawn in one frame, the newest first.
    static constexpr int32_t kMaxParticles = 10000;

    static const EffectKind kind;
};

} // namespace Effect
