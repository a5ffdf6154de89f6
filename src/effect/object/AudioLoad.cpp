/*
 * Feeds the sound of a media file into the audio chain. The table declares the rows, the
 * constructor hands their items to InputMultiTrackMovieEffect, and the overrides are thin calls
 * into helpers that do the reading, waveform, request and track work.
 */
#include "effect/object/AudioLoad.h"

#include "effect/FileFilters.h"
#include "media/AudioBuffer.h"
#include "media/WaveformBuffer.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"音声ファイル";

// The order must match the rows of itemTable, since the constructor picks the items by these
// indices.
enum Item : size_t { kPosition, kSpeed, kFile, kTrack, kLoop };

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::number(u"再生位置", 0, 0, 100000, 0.001),
        Items::notifying(Items::number(u"再生速度", 100, -2000, 2000, 0.01)),
        Items::notifying(Items::file(u"ファイル", &FileFilters::audio())),
        Items::notifying(Items::integer(u"トラック", 0, 0, 0)),
        Items::check(u"ループ再生", false),
    };
    return table;
}

} // namespace

AudioLoad::AudioLoad()
    : BuiltinEffect(kName, kInput, kAudio, 2, u"", itemTable()),
      InputMultiTrackMovieEffect(table.number(kPosition), table.number(kSpeed), table.file(kFile),
          table.integer(kTrack), table.check(kLoop), kAudioMode)
{
}

void AudioLoad::inputAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section)
{
    readAudio(&out, section);
}

// Takes the same path as inputAudio, with null in place of the output, so no buffer is handed
// back.
void AudioLoad::preInputAudio(Render::RenderSection& section) { readAudio(nullptr, section); }

std::u16string AudioLoad::getDisplayName() const { return displayName(*this); }

std::shared_ptr<Media::WaveformBuffer> AudioLoad::getWaveform() const
{
    // readWaveform is not const, so this call may change the object although the method is const.
    return const_cast<AudioLoad*>(this)->readWaveform();
}

float AudioLoad::getWaveformPosition(Render::RenderSection& section) { return waveformPosition(section); }

bool AudioLoad::onRequest(const EffectRequest& request) { return handleRequest(request, false, nullptr); }

bool AudioLoad::acceptsFile(const std::u16string& path) const { return acceptsPath(path); }

void AudioLoad::updateItemStates() { updateTrackState(); }

const EffectKind AudioLoad::kind{3, kName, &registerBuiltin<AudioLoad>};

} // namespace Effect
