#include "effect/object/AudioOutput.h"

#include "render/RenderSection.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"音声再生";

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"音量", 100, 0, 1000, 0.01),
        Items::number(u"左右", 0, -100, 100, 0.01),
    };
    return table;
}

enum Row : size_t { kVolume, kBalance };

} // namespace

AudioOutput::AudioOutput()
    : BuiltinEffect(kName, kOutput, kAudio, 2, u"", itemTable())
{
}

void AudioOutput::outputAudio(Render::RenderSection& section, Media::AudioBuffer& output,
    std::unique_ptr<Media::AudioBuffer>& input)
{
    if (!input)
        return;
    const float volume = float(table.number(kVolume).getCurrentValue(section)) * 0.01f;
    section.gainLeft *= volume;
    section.gainRight *= volume;
    // A positive balance takes from the left, a negative one from the right.
    const float balance = float(table.number(kBalance).getCurrentValue(section)) * 0.01f;
    if (balance > 0)
        section.gainLeft *= 1.0f - balance;
    else if (balance < 0)
        section.gainRight *= balance + 1.0f;
    mixAudio(section, output, *input);
}

const EffectKind AudioOutput::kind{12, kName, &registerBuiltin<AudioOutput>};

} // namespace Effect
