/*
 * Feeds the frames and sound of a media file to the object, leaving the reading itself to the
 * input base class. The constructor sets up the parameter table first, and yuvItem and
 * hasSoundItem then refer to entries of it, so a changed parameter is seen without copying. Each
 * frame read passes the current YUV choice along. The YUV menu shows that same choice as check
 * marks and changes it through editYuv, which works only while the focused object holds this
 * effect.
 */
#include "effect/object/MovieLoad.h"

#include "edit/EditService.h"
#include "edit/Scene.h"

#include "effect/EffectItemInteger.h"
#include "effect/EffectItemYUV.h"
#include "effect/FileFilters.h"
#include "media/AudioBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/WaveformBuffer.h"
#include "plugin/InputService.h"
#include "system/TranslateService.h"
#include "undo/UndoService.h"

namespace Effect {

namespace {

// The registry name: the key in every file that stores the effect, and its menu text.
constexpr char16_t kName[] = u"動画ファイル";

// These values index the rows of itemTable, so a row added or moved there needs the same change
// here: kPosition is 0 and kYuv, the seventh row, is 6.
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
    // The span only points at the rows, so the table must be static to outlive this call.
    return table;
}

} // namespace

// BuiltinEffect has to stay the first base in the class: it provides the table from which the
// second base and the two item members are then initialised.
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

// Takes the same route as inputAudio, with a null output in place of a buffer, so readAudio must
// accept null.
void MovieLoad::preInputAudio(Render::RenderSection& section) { readAudio(nullptr, section); }

std::u16string MovieLoad::getDisplayName() const { return displayName(*this); }

// For 0 it gives the stored sound value, or 0 without a file; for 1 it opens the file and gives
// its audio track count, or 0 when it can't be opened or has no audio flag.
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
        // Refreshed before the assignment, so that the requested track is the last value written
        // here.
        refreshMediaInfo();
        trackItem->value = int32_t(request.argument);
        return false;
    }
    return handleRequest(request, true, &hasSoundItem);
}

bool MovieLoad::acceptsFile(const std::u16string& path) const { return acceptsPath(path); }

void MovieLoad::updateItemStates() { updateTrackState(); }

namespace {

const char16_t* menuText(const char16_t* text)
{
    if (Translate::TranslateService::isActive())
        if (const auto* service = Translate::TranslateService::get())
            return service->translate(Translate::TranslateService::Menu, text);
    return text;
}

// The focused object of the current scene, when it holds this effect.
Edit::ObjectRef focusHolding(const EffectBase& effect)
{
    auto* edit = Edit::EditService::get();
    const auto& scene = edit ? edit->getCurrentScene() : nullptr;
    const Edit::ObjectRef focus = scene ? scene->focusObject : nullptr;
    if (!focus)
        return nullptr;
    // Compared by address, so another effect of the same kind in the focused object does not
    // match.
    for (const auto& e : focus->effects)
        if (e.get() == &effect)
            return focus;
    return nullptr;
}

// The object takes pictures from an input: of media video, or of both followed by an
// effect of media video or both.
bool showsPictures(const Edit::Object& object)
{
    const auto& effects = object.effects;
    if (effects.empty() || effects[0]->type != EffectBase::kInput)
        return false;
    if (effects[0]->media == EffectBase::kVideo)
        return true;
    // An input of both media that stands alone, or is followed by an audio-only effect, does not
    // count. The size test must come before effects[1] is read.
    return effects[0]->media == EffectBase::kVideoAudio && effects.size() > 1
        && (effects[1]->media == EffectBase::kVideo || effects[1]->media == EffectBase::kVideoAudio);
}

} // namespace

bool MovieLoad::offersYuvSetting()
{
    // The refresh comes first because the two format flags are read right after it.
    if (!refreshMediaInfo() || !(isYUY2 || isYC48))
        return false;
    auto* edit = Edit::EditService::get();
    const auto& scene = edit ? edit->getCurrentScene() : nullptr;
    return scene && scene->focusObject && showsPictures(*scene->focusObject);
}

MovieLoad::YuvMenu MovieLoad::getYuvMenu()
{
    YuvMenu menu;
    menu.colorSpaceTitle = menuText(u"YUV色空間");
    menu.colorSpaces.push_back({menuText(u"自動"), yuvItem.colorSpace == 0});
    const auto& names = EffectItemYUV::colorSpaceNames();
    // Stored value 0 means automatic, so the names are shifted by one: names[0] is checked when
    // colorSpace is 1.
    for (size_t i = 0; i < names.size(); ++i)
        menu.colorSpaces.push_back({names[i], yuvItem.colorSpace == int32_t(i + 1)});
    menu.rangeTitle = menuText(u"YUVレンジ");
    refreshMediaInfo();
    menu.rangeEnabled = !isYC48;
    if (menu.rangeEnabled) {
        menu.ranges.push_back({u"Limited", yuvItem.range == 0});
        menu.ranges.push_back({u"Full", yuvItem.range == 1});
    }
    return menu;
}

bool MovieLoad::chooseYuvColorSpace(int32_t index)
{
    return editYuv([&] { yuvItem.colorSpace = index; });
}

bool MovieLoad::chooseYuvRange(int32_t range)
{
    return editYuv([&] { yuvItem.range = range; });
}

// Returns false with nothing changed when there is no edit service or the focused object lacks
// this effect. Without an undo service the change is still made, but not recorded here.
template <class F>
bool MovieLoad::editYuv(F&& change)
{
    auto* edit = Edit::EditService::get();
    const Edit::ObjectRef focus = focusHolding(*this);
    if (!edit || !focus)
        return false;
    Edit::UpdateSection section;
    edit->beginEdit(section);
    section.openUndoStep();
    // Handed to the undo service before change() runs, while the effect still holds its old value.
    if (auto* undo = Undo::UndoService::get())
        undo->addEffectUpdate(shared_from_this());
    change();
    section.refreshTimeSetting = true;
    section.objectChanged = true;
    section.changedObject = focus;
    return true;
}

const EffectKind MovieLoad::kind{1, kName, &registerBuiltin<MovieLoad>};

} // namespace Effect
