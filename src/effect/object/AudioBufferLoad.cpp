#include "effect/object/AudioBufferLoad.h"

#include "effect/EffectItemCheck.h"
#include "media/AudioBuffer.h"
#include "render/RenderSection.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"オーディオバッファ";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::check(u"オーディオバッファをクリア", true),
    };
    return table;
}

} // namespace

AudioBufferLoad::AudioBufferLoad()
    : BuiltinEffect(kName, kInput, kAudio, 2, u"", itemTable())
{
}
// The sound mixed so far by the objects below; cleared afterwards when asked, so that they
// are heard only through this object.
void AudioBufferLoad::inputAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section)
{
    out.reset();
    Media::AudioBuffer* mix = section.output;
    if (!mix || mix->getChannels() == 0)
        return;
    auto copy = std::make_unique<Media::AudioBuffer>();
    copy->allocate(mix->getSamples(), mix->getChannels());
    copy->copyFrom(0, *mix, 0, mix->getSamples());
    if (table.check(0).value)
        mix->clear();
    out = std::move(copy);
}

const EffectKind AudioBufferLoad::kind{9, kName, &registerBuiltin<AudioBufferLoad>};

} // namespace Effect
