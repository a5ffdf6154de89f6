#include "effect/object/MovieLoad.h"

#include "effect/EffectItemInteger.h"
#include "effect/EffectItemYUV.h"
#include "effect/FileFilters.h"
#include "media/AudioBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/WaveformBuffer.h"
#include "plugin/InputService.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"動画ファイル";

enum Item : size_t { kPosition, kSpeed, kFile, kTrack, kLoop, kHasSound, kYuv };

// One row per parameter, in the order they are saved and shown.
std::span<const ItemDecl> itemTable()
{
    static const ItemDecl table[] = {
        Items::playPosition(u"再生位置", 0, 0, 100000, 0.001),
        Items::notifying(Items::number(u"再生速度", 100, -2000, 2000, 0.01)),
        Items::notifying(Items::file(u"ファイル", &FileFilters::video())),
        Items::notifying(Items::integer(u"トラック", 0, 0, 0)),
        Items::check(u"ループ再生", false),
        Items::hiddenInteger(u"音声付き", 0),
        Items::yuv(u"YUV"),
    };
    return table;
}

} // namespace

MovieLoad::MovieLoad()
    : BuiltinEffect(kName, kInput, kVideoAudio, 3, u"", itemTable()),
      InputMultiTrackMovieEffect(table.number(kPosition), table.number(kSpeed), table.file(kFile),
          table.integer(kTrack), table.check(kLoop), kVideoMode),
      hasSoundItem(table.integer(kHasSound)), yuvItem(table.get<EffectItemYUV>(kYuv))
{
}

void MovieLoad::inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section)
{
    readVideoFrame(out, section, Media::YUVformat::Choice{yuvItem.colorSpace, yuvItem.range});
}

void MovieLoad::preInputVideo(Render::RenderSection& section) { preloadVideoFrame(section); }

void MovieLoad::inputAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section)
{
    readAudio(&out, section);
}

void MovieLoad::preInputAudio(Render::RenderSection& section) { readAudio(nullptr, section); }

std::u16string MovieLoad::getDisplayName() const { return displayName(*this); }

int32_t MovieLoad::getSeparateAudioInfo(int32_t which) const
{
    if (which == 0)
        return getFilePath().empty() ? 0 : hasSoundItem.value;
    if (which != 1)
        return 0;
    auto* input = Plugin::InputService::get();
    const auto file = input ? input->openInputFile(getFilePath(), Plugin::InputService::kVideo) : nullptr;
    if (!file || !(file->getInfo().flags & Plugin::InputFile::kFlagAudio))
        return 0;
    return file->getInfo().audioTracks;
}

std::shared_ptr<Media::WaveformBuffer> MovieLoad::getWaveform() const
{
    return const_cast<MovieLoad*>(this)->readWaveform();
}

float MovieLoad::getWaveformPosition(Render::RenderSection& section) { return waveformPosition(section); }

bool MovieLoad::onRequest(const EffectRequest& request)
{
    if (request.code == EffectRequest::kSetTrack) {
        refreshMediaInfo();
        trackItem->value = int32_t(request.argument);
        return false;
    }
    return handleRequest(request, true, &hasSoundItem);
}

bool MovieLoad::acceptsFile(const std::u16string& path) const { return acceptsPath(path); }

void MovieLoad::updateItemStates() { updateTrackState(); }

bool MovieLoad::offersYuvSetting() { return refreshMediaInfo() && (isYUY2 || isYC48); }

const EffectKind MovieLoad::kind{1, kName, &registerBuiltin<MovieLoad>};

} // namespace Effect
