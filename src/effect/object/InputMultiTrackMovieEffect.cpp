/*
 * Adds a track choice to the media input base and answers the edit requests that file-reading
 * inputs share. Requests are sorted by code and mostly passed to the base's edit methods, with the
 * sound flag updated after a file change. Cache reads take their track from the item, but only
 * while the media information is current, so code that needs the real track refreshes first.
 */
#include "effect/object/InputMultiTrackMovieEffect.h"

#include <algorithm>

#include "effect/EffectBase.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "media/WaveformBuffer.h"
#include "plugin/InputService.h"
#include "system/FileName.h"
#include "undo/UpdateFlags.h"

namespace Effect {

InputMultiTrackMovieEffect::InputMultiTrackMovieEffect(EffectItemNumber& position, EffectItemNumber& speed,
    EffectItemFile& file, EffectItemInteger& track, EffectItemCheck& loop, int32_t mode)
    : InputMovieEffect(position, speed, &file, nullptr, &loop, mode), trackItem(&track)
{
}

int32_t InputMultiTrackMovieEffect::getRequestTrack() const
{
    // Being const, this only checks the information and never reads the file; stale information
    // gives track 0 whatever the item holds.
    if (!isMediaInfoCurrent() || trackCount <= 1)
        return 0;
    // Track names reach only so far; a reader that reports more tracks is not believed.
    return std::clamp(trackItem->value, 0, std::min<int32_t>(trackCount - 1, Plugin::InputService::kMaxTrack));
}

void InputMultiTrackMovieEffect::updateTrackState()
{
    // The refresh must come first, since it brings trackCount up to date. Tracks count from 0, so
    // three tracks give a maximum of 2.
    const bool several = refreshMediaInfo() && trackCount > 1;
    trackItem->maximum = several ? trackCount - 1 : 0;
    trackItem->shown = several;
}

bool InputMultiTrackMovieEffect::handleRequest(const EffectRequest& request, bool video, EffectItemInteger* hasSound)
{
    // After a new file: whether it brings sound, as far as the information is current.
    auto noteSound = [&] {
        // Information from an older media generation counts as no sound, so a leftover hasAudio
        // cannot set the item.
        if (hasSound)
            hasSound->value = infoGeneration == Cache::CacheService::getMediaGeneration() && hasAudio ? 1 : 0;
    };
    switch (request.code) {
    case EffectRequest::kItemChanged: {
        // What the argument points to depends on the code: an item here, a path string for
        // kSetFile.
        const auto* item = reinterpret_cast<const EffectItem*>(request.argument);
        if (item == static_cast<const EffectItem*>(speedItem))
            return onSpeedChanged(request);
        if (item == static_cast<const EffectItem*>(trackItem)) {
            // Dropping the information makes the refresh below read the file again instead of
            // keeping the current result.
            clearMediaInfo();
            return !getFilePath().empty() && refreshMediaInfo();
        }
        if (video && request.edit)
            request.edit->refreshAllSettings();
        const bool changed = onFileChanged(request);
        noteSound();
        return changed;
    }
    case EffectRequest::kSetFile: {
        const auto* path = reinterpret_cast<const std::u16string*>(request.argument);
        const bool changed = path && setFilePath(request, *path);
        noteSound();
        return changed;
    }
    case EffectRequest::kMadeFromObject:
    case EffectRequest::kStartMoved:
    case EffectRequest::kEndMoved:
        return adjustRangeToObject(request);
    case EffectRequest::kMediaInformation:
        return showInfo();
    default:
        return false;
    }
}

std::shared_ptr<Media::WaveformBuffer> InputMultiTrackMovieEffect::readWaveform()
{
    auto* service = caches();
    if (!service || !refreshMediaInfo() || !hasAudio)
        return nullptr;
    // The refresh above also matters here: without current information the request track would
    // fall back to 0.
    return service->getWaveformCache().getWaveform(getFilePath(), getRequestTrack());
}

float InputMultiTrackMovieEffect::waveformPosition(Render::RenderSection& section)
{
    // The result is ignored; the call only updates the information before the position is
    // computed. Position 2.5 gives point 320.
    refreshMediaInfo();
    // The waveform holds 128 points a second.
    return float(getAudioPosition(section) * 128);
}

std::u16string InputMultiTrackMovieEffect::displayName(const EffectBase& self) const
{
    const std::u16string path = getFilePath();
    if (!path.empty())
        return System::FileName::getFileName(path);
    // The qualified call bypasses virtual dispatch, so an override that calls displayName does not
    // recurse.
    return self.EffectBase::getDisplayName();
}

bool InputMultiTrackMovieEffect::acceptsPath(const std::u16string& path) const
{
    // An index of 0 or below means no filter matched; a missing filter refuses every path.
    return fileItem && fileItem->filter && System::FileName::findFilterIndex(*fileItem->filter, path) > 0;
}

} // namespace Effect
