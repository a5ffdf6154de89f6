#include "effect/object/MovieOutput.h"

#include "render/RenderSection.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"映像再生";

// The drawing parameters of every output, then the volume of its sound.
std::span<const ItemDecl> itemTable()
{
    static const std::vector<ItemDecl> table
        = joinRows(BasicOutput::itemRows(), {Items::number(u"音量", 100, 0, 1000, 0.01)});
    return table;
}

} // namespace

MovieOutput::MovieOutput()
    : BasicOutput(kName, kVideoAudio, itemTable())
{
}

void MovieOutput::outputAudio(Render::RenderSection& section, Media::AudioBuffer& output,
    std::unique_ptr<Media::AudioBuffer>& input)
{
    if (!input)
        return;
    const float volume = float(table.number(table.size() - 1).getCurrentValue(section)) * 0.01f;
    section.gainLeft *= volume;
    section.gainRight *= volume;
    mixAudio(section, output, *input);
}

const EffectKind MovieOutput::kind{13, kName, &registerBuiltin<MovieOutput>};

} // namespace Effect
