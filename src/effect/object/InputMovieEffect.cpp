/*
 * Turns an object's time into a position in a movie, a sound file or another scene, and reads the
 * picture or sound there from the caches. A read refreshes the media facts (length, rate,
 * streams), computes the raw position from start value and speed, wraps it into the play range,
 * and then clamps it for video or falls silent for audio. The refresh has to come first, because
 * the range is measured against mediaLength. The facts are shared by the video and audio workers:
 * they are written under infoMutex but mostly read without it. The edit handlers use the same
 * position arithmetic the other way round, to keep the object's length and the range in step with
 * the speed, the file and dragged edges.
 */
#include "effect/object/InputMovieEffect.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "edit/EditService.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "effect/InfoToolTip.h"
#include "effect/MovementBase.h"
#include "media/AudioBuffer.h"
#include "media/ResourceBuffer.h"
#include "plugin/InputService.h"
#include "render/RenderSection.h"
#include "system/EventPost.h"
#include "system/Text.h"
#include "system/TranslateService.h"
#include "undo/UndoService.h"
#include "undo/UpdateFlags.h"

namespace Effect {

namespace {

// Movements are recognised by name, and kPlayRange is also the key for looking its movement up, so
// both texts must match the registered names exactly.
constexpr std::u16string_view kNoMove = u"移動無し";
constexpr std::u16string_view kPlayRange = u"再生範囲";

// An item without a movement matches no name, so it counts as neither fixed nor constant.
bool movementIs(const EffectItemNumber& item, std::u16string_view name)
{
    return item.movement && std::u16string_view(item.movement->name) == name;
}

// A scale of 1001 and a rate of 30000 give about 0.03337 s. A zero rate gives 0, which makes the
// position stand still instead of dividing by zero.
double secondsPerFrame(const Edit::Scene& scene)
{
    return scene.videoRate != 0 ? double(scene.videoScale) / double(scene.videoRate) : 0.0;
}

std::u16string wide(const std::string& text) { return System::Utf8ToWide(text); }

// A format outside the list gives an empty text, so the information line simply ends after the
// frame rate.
const char16_t* pixelFormatName(int32_t format)
{
    switch (format) {
    case 10: return u"RGBA64bit(HF64)";
    case 11: return u"RGBA64bit(PA64)";
    case 13: return u"YC48";
    case 87: return u"RGB32bit";
    case 88: return u"RGB24bit";
    case 107: return u"YUY2";
    default: return u"";
    }
}

const char16_t* sampleFormatName(int32_t tag)
{
    return tag == 1 ? u"PCM" : tag == 3 ? u"PCM(float)" : u"";
}

// With translation off, the argument itself comes back, so the result may live only as long as the
// caller's string; getInfoText copies it at once.
const char16_t* translated(int table, const char16_t* text)
{
    if (Translate::TranslateService::isActive())
        if (const auto* service = Translate::TranslateService::get())
            return service->translate(table, text);
    return text;
}

} // namespace

// The items are kept as plain pointers and must outlive this object. File, scene and loop may be
// null: a null loop item means no looping, and a scene item switches refreshMediaInfo from opening
// a file to reading the project.
InputMovieEffect::InputMovieEffect(EffectItemNumber& position, EffectItemNumber& speed, EffectItemFile* file,
    EffectItemScene* scene, EffectItemCheck* loop, int32_t mode)
    : positionItem(&position), speedItem(&speed), fileItem(file), sceneItem(scene), loopItem(loop), mode(mode)
{
    // Only the position item offers "再生範囲", and it starts with it: its movement menu
    // adds it to the listed movements, so it can be chosen again after another.
    position.setMovement(MovementBase::find(kPlayRange));
    position.movementList = &InputMovieEffect::appendPlayRange;
}

// A cache service set on the instance wins over the global one. The result is null when neither
// exists, which the readers check.
Cache::CacheService* InputMovieEffect::caches() const
{
    return cacheService ? cacheService : Cache::CacheService::get();
}

std::u16string InputMovieEffect::getFilePath() const
{
    if (fileItem)
        return fileItem->path;
    // Scene 0 stands for no choice. Any other scene gets a name that takes the place of a path, so
    // the caches are asked for it through the same calls as for a file.
    if (sceneItem && sceneItem->value != 0)
        return Cache::makeSceneName(sceneItem->value);
    return {};
}

// ---------------------------------------------------------------------------------------
// Media information

bool InputMovieEffect::refreshMediaInfo()
{
    // Held for the whole refresh: a second worker waits here, and for a file it then finds the
    // generation already stamped and does not open it again.
    std::lock_guard lock(infoMutex);
    return sceneItem ? refreshScene() : refreshFile();
}

void InputMovieEffect::clearMediaInfo()
{
    std::lock_guard lock(infoMutex);
    // Marks the facts as unread, so that refreshFile does not answer from those of the previous
    // file. The other fields keep their old values until the next refresh.
    infoGeneration = 0;
}

bool InputMovieEffect::isMediaInfoCurrent() const
{
    // Only looks, without refreshing: the last refresh must belong to the present media generation
    // and have found the stream that the mode needs.
    std::lock_guard lock(infoMutex);
    return infoGeneration == Cache::CacheService::getMediaGeneration() && (mode == kAudioMode ? hasAudio : hasVideo);
}

// A scene is read afresh every time: its length changes with every edit inside it. The
// other worker reads the fields meanwhile without the lock, so each one goes from its old
// value straight to its new one: a length seen as 0 for an instant would silence or blank
// that worker's frame.
bool InputMovieEffect::refreshScene()
{
    double length = 0;
    double rate = 0;
    const int32_t id = sceneItem->value;
    auto* edit = Edit::EditService::get();
    const Edit::SceneRef scene = id != 0 && edit ? edit->getProject().getScene(id) : nullptr;
    if (scene && scene->videoRate > 0 && scene->videoScale > 0) {
        // lastFrame is an index, hence the + 1: 299 at rate 30 and scale 1 gives 300 / 30 = 10 s.
        // A missing scene or an unusable rate keeps 0, and the method then returns false.
        length = double(scene->lastFrame + 1) * scene->videoScale / scene->videoRate;
        rate = double(scene->videoRate) / scene->videoScale;
    }
    // A scene counts as having both picture and sound whatever it holds; only its length decides
    // the result.
    hasVideo = hasAudio = true;
    isYUY2 = isYC48 = false;
    trackCount = 0;
    mediaLength = length;
    frameRate = rate;
    infoGeneration = Cache::CacheService::getMediaGeneration();
    return length != 0;
}

bool InputMovieEffect::refreshFile()
{
    // Taken before the file is opened: if the media change meanwhile, the older number is stored
    // and the next call reads again.
    const int32_t generation = Cache::CacheService::getMediaGeneration();
    if (infoGeneration == generation)
        return mode == kAudioMode ? hasAudio : hasVideo;
    auto* input = Plugin::InputService::get();
    const auto file = input && fileItem ? input->openInputFile(fileItem->path, mode) : nullptr;
    // A failed open is stamped with the generation as well, so a file that cannot be read is not
    // tried again at every frame, only after clearMediaInfo or a new generation.
    if (!file) {
        hasVideo = hasAudio = isYUY2 = isYC48 = false;
        mediaLength = frameRate = 0;
        trackCount = 0;
        infoGeneration = generation;
        return false;
    }
    // As for a scene: every field is set once, to its new value.
    const Plugin::InputFile::Info& info = file->getInfo();
    const bool video = (info.flags & Plugin::InputFile::kFlagVideo) != 0;
    hasVideo = video;
    hasAudio = (info.flags & Plugin::InputFile::kFlagAudio) != 0;
    isYUY2 = video && info.format == 107;
    isYC48 = video && info.format == 13;
    // Without the multi-track flag the count stays 0. With 1 video and 3 audio tracks both modes
    // give 3; with 2 video and 1 audio, video mode gives 2 and audio mode 1.
    int32_t tracks = 0;
    if (info.flags & Plugin::InputFile::kFlagMultiTrack)
        tracks = mode == kAudioMode ? info.audioTracks : std::max(info.videoTracks, info.audioTracks);
    trackCount = tracks;
    if (mode == kAudioMode) {
        // Sound is measured in samples: 441000 at 44100 Hz make 10 s. The frame rate of 0 makes
        // positionToFrame and frameToPosition hand seconds through unchanged.
        mediaLength = info.sampleRate > 0 ? double(info.sampleCount) / info.sampleRate : 0.0;
        frameRate = 0;
    } else {
        // 300 frames at rate 30000 and scale 1001 give 10.01 s.
        mediaLength = info.rate > 0 ? double(info.frameCount) * info.scale / info.rate : 0.0;
        frameRate = info.scale > 0 ? double(info.rate) / info.scale : 0.0;
    }
    infoGeneration = generation;
    return true;
}

// ---------------------------------------------------------------------------------------
// Position

bool InputMovieEffect::isPlayRange() const { return movementIs(*positionItem, kPlayRange); }

// With either of these movements the position is computed from the start value and the speed; any
// other movement supplies the position itself.
bool InputMovieEffect::isPositionFixed() const
{
    return movementIs(*positionItem, kNoMove) || movementIs(*positionItem, kPlayRange);
}

bool InputMovieEffect::isSpeedConstant() const { return movementIs(*speedItem, kNoMove); }

bool InputMovieEffect::isLooping() const { return loopItem && loopItem->value; }

// Only the first speed value decides, even when later sections have another sign. A position that
// moves by its own values has its own direction, so a negative speed does not turn it round here.
bool InputMovieEffect::isBackwards() const { return speedItem->value(0) < 0 && isPositionFixed(); }

InputMovieEffect::Range InputMovieEffect::getPlayRange() const
{
    // Read once, so that both ends are judged against the same length while another worker
    // refreshes it.
    const double length = mediaLength;
    if (!isPlayRange())
        return {0, length};
    // For a length of 10, values 2 and 6 give {2, 6}. A second value of 0 or 12 falls back to the
    // end, {2, 10}, and a second value of 1 is raised to the start, leaving the empty range {2,
    // 2}.
    const double start = std::clamp(positionItem->value(0), 0.0, std::max(length, 0.0));
    const double p1 = positionItem->value(1);
    const double end = p1 > 0 && p1 <= length ? std::max(p1, start) : length;
    return {start, end};
}

// Without looping the result may lie outside the range; the callers decide what that means, a held
// picture or silence.
double InputMovieEffect::wrapPosition(double x, const Range& range) const
{
    const double length = range.end - range.start;
    const bool backwards = isBackwards();
    if (isLooping()) {
        // An empty range cannot be wrapped, as fmod by 0 gives no number.
        if (length <= 0)
            return range.start;
        // fmod keeps the sign of its first operand, so the remainder is shifted to the side the
        // play direction needs. In {2, 6}, forwards, 11 becomes 3 and 1 becomes 5. Backwards, x
        // counts down from the start, so 2 becomes 6 and 1 becomes 5 once the length is added
        // below. Forwards thus yields the start but not the end, backwards the end but not the
        // start.
        const double a = std::fmod(x - range.start, length);
        x = range.start + a;
        if (backwards && a > 0)
            x = range.start + a - length;
        else if (!backwards && a < 0)
            x = range.start + a + length;
    }
    // Backwards play starts at the end of the range and runs towards its start.
    if (backwards)
        x += length;
    return x;
}

// Integrates the speed from the object's start, neither wrapped nor clamped. With start value 2,
// speed 200 and 30 fps, 60 frames in gives 2 + 60 / 30 * 2 = 6 s.
double InputMovieEffect::getPositionAtFrame(const Edit::Scene& scene, const Frames& object, double frame) const
{
    const double spf = secondsPerFrame(scene);
    const double p0 = positionItem->value(0);
    auto speed = [&](int32_t i) { return speedItem->value(i) * 0.01; };
    if (isSpeedConstant())
        return p0 + (frame - object.start) * spf * speed(0);

    // The speed holds the value of each section's first key point through the section.
    const auto& b = object.sections;
    const int32_t n = int32_t(b.size());
    // Rounded down, so a fractional frame belongs to the section it lies in.
    const int64_t offset = int64_t(std::floor(frame)) - object.start;
    // The number of boundaries at or before the offset, which is the index of the section holding
    // the frame; a frame exactly on a boundary belongs to the section that begins there. The
    // boundaries are offsets from the object's start and must ascend for this search.
    const int32_t c = int32_t(std::upper_bound(b.begin(), b.end(), offset,
                                  [](int64_t value, int32_t boundary) { return value < boundary; })
        - b.begin());
    // Whole sections first, then the part of the current one. With boundaries {30, 90}, speeds
    // 100, 50 and 200 and 30 fps, offset 120 gives c = 2: 1 s + 1 s for the finished sections,
    // then 30 frames at double speed for 2 s more, 4 s beyond the start value.
    double position = p0;
    for (int32_t i = 0; i < c; ++i) {
        int64_t frames;
        if (n == 0)
            frames = int64_t(object.end) - object.start;
        else if (i == 0)
            frames = b[0];
        else if (i >= n)
            frames = int64_t(object.end) - b[size_t(n - 1)] - object.start;
        else
            frames = int64_t(b[size_t(i)]) - b[size_t(i - 1)];
        position += double(frames) * spf * speed(i);
    }
    double first;
    if (c == 0)
        first = object.start;
    else if (c - 1 >= n)
        first = double(object.end) + 1;
    else
        first = double(object.start) + b[size_t(c - 1)];
    return position + (frame - first) * spf * speed(c);
}

InputMovieEffect::Frames InputMovieEffect::framesOf(const Edit::Object& object)
{
    return {object.start, object.end, object.sections};
}

InputMovieEffect::Frames InputMovieEffect::framesOf(const Render::RenderSection& section)
{
    // The object's own frames take precedence; a section without an object supplies its own bounds
    // and middles in the same form.
    if (section.object)
        return framesOf(*section.object);
    return {section.start, section.end, section.middles};
}

double InputMovieEffect::rawPosition(Render::RenderSection& section, bool withMediaOffset, int32_t framesAhead) const
{
    // A moving position is evaluated at the section's own time: neither framesAhead nor the media
    // offset applies, which is why preloadVideoFrame looks ahead only for a fixed position.
    if (!isPositionFixed())
        return double(float(positionItem->getCurrentValue(section)));
    const double at = section.time + framesAhead + (withMediaOffset ? section.mediaOffset : 0);
    // Without a scene there is no frame duration, so the position stays at its start value.
    return section.scene ? getPositionAtFrame(*section.scene, framesOf(section), at) : positionItem->value(0);
}

double InputMovieEffect::getVideoPosition(Render::RenderSection& section, int32_t framesAhead) const
{
    const Range range = getPlayRange();
    const double b = wrapPosition(rawPosition(section, true, framesAhead), range);
    // The before-frame of a scene change goes on playing past the range.
    const double upper = section.mediaOffset > 0 && isPositionFixed() ? mediaLength.load() : range.end;
    // Past either end the picture holds: in {2, 6} a position of 7 shows 6, and 1 shows 2. The end
    // itself is allowed here, unlike for sound.
    return b > upper ? upper : std::max(b, range.start);
}

double InputMovieEffect::getAudioPosition(Render::RenderSection& section) const
{
    const Range range = getPlayRange();
    const double b = wrapPosition(rawPosition(section, true), range);
    // No sound starts at the end itself, so it counts as outside. Length + 1 lies past the media
    // even when the length is 0, and getAudioReadOffset recognises silence by that.
    if (b < range.start || b >= range.end)
        return mediaLength + 1.0;
    return b;
}

// The sign gives the reading direction and the size comes from the speed item. With a moving
// position the direction is taken from its values: speed 50 over a section going from 8 to 3 gives
// -0.5.
double InputMovieEffect::getSpeedRate(Render::RenderSection& section) const
{
    const int32_t i = section.sectionTime.index;
    double rate = speedItem->value(i) * 0.01;
    if (!isPositionFixed() && positionItem->value(i + 1) < positionItem->value(i))
        rate = -rate;
    return rate;
}

double InputMovieEffect::getElapsedSourceTime(Render::RenderSection& section) const
{
    const double spf = section.scene ? secondsPerFrame(*section.scene) : 0.0;
    const int32_t start = section.object ? section.object->start : section.start;
    // Uses the current section's speed for the whole time since the object's start, without its
    // sign, as getAudioReadOffset needs the amount of source time and handles the direction
    // itself.
    return std::abs(speedItem->value(section.sectionTime.index) * 0.01) * (section.time - start) * spf;
}

bool InputMovieEffect::getAudioReadOffset(Render::RenderSection& section, double& offset) const
{
    const double rate = getSpeedRate(section);
    const double elapsed = getElapsedSourceTime(section);
    if (rate >= 0) {
        const double p = getAudioPosition(section);
        if (p >= mediaLength)
            return false;
        // The cache also receives the object's sample offset, so the time already played is taken
        // out here. Start 2 s, speed 200, 60 frames at 30 fps: 6 - 4 = 2. The offset stays the
        // same from frame to frame at constant speed, and the sample count alone moves the read
        // on.
        offset = p - elapsed;
        return true;
    }
    // Backwards, as forwards, a frame's sound starts at its position and takes the frame's
    // time: it plays from the position of the frame before down to its own, read forwards
    // and turned round by the cache. The first frame, at the end of the range, is silent.
    // The window is placed from the object's sample count, not its time, so that
    // consecutive frames meet sample for sample.
    if (section.audioRate == 0 || !section.scene)
        return false;
    const Range range = getPlayRange();
    const double b = wrapPosition(rawPosition(section, false), range);
    const double frameTime = std::abs(rate) * secondsPerFrame(*section.scene);
    // Silent when the whole window lies below the range's start, or when the frame stands at the
    // range's end, as the first one does.
    if (b + frameTime <= range.start || b >= range.end)
        return false;
    const auto samples = Render::RenderSection::getFrameSampleRange(section);
    // The stream runs one frame late: by the samples of the object's first frame, so that
    // its second frame starts at the range's last sample.
    const Edit::Scene& scene = *section.scene;
    const int32_t start = section.object ? section.object->start : section.start;
    const int64_t late = Render::RenderSection::sampleAt(uint32_t(section.audioRate), int64_t(start) + 1,
                             scene.videoRate, scene.videoScale)
        - Render::RenderSection::sampleAt(uint32_t(section.audioRate), start, scene.videoRate, scene.videoScale);
    // b + elapsed is the point where play began, 10 for a range ending at 10 s. At speed -100,
    // 48000 Hz and 1600 samples a frame, the second frame gives 10 - (3200 + 1600 - 1600) / 48000,
    // about 9.9333. readAudio adds 1600 samples for the object offset, so the window runs from
    // about 9.9667 to 10. The offset counts twice because that later addition moves forwards while
    // play runs backwards.
    offset = (b + elapsed)
        - double(2 * samples.objectOffset + samples.count - late) * std::abs(rate) / section.audioRate;
    return true;
}

// ---------------------------------------------------------------------------------------
// Media reads shared by the inputs

void InputMovieEffect::readVideoFrame(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section,
    const Media::YUVformat::Choice& choice)
{
    // When there is no cache or the source has no usable media, out is left as it came.
    auto* service = caches();
    if (!service || !refreshMediaInfo())
        return;
    const double t = getVideoPosition(section);
    const auto image = service->getImageCache().getVideoFrame(getFilePath(), getRequestTrack(), t);
    out = Cache::VramCache::createFromImage(image.get(), choice);
}

void InputMovieEffect::preloadVideoFrame(Render::RenderSection& section)
{
    auto* service = caches();
    if (!service || !refreshMediaInfo())
        return;
    auto& images = service->getImageCache();
    const std::u16string file = getFilePath();
    const int32_t track = getRequestTrack();
    images.preloadVideoFrame(file, track, getVideoPosition(section));
    // A file played by speed has its next frame decoded while this one is drawn: the decoder
    // runs beside the render instead of after it (a frame already cached or on its way is
    // not read again). A scene is rendered on this very thread, inside this walk, so its
    // frames ahead would only multiply the nested renders.
    if (!sceneItem && isPositionFixed() && section.scene)
        for (int32_t ahead = 1; ahead <= kFramesAhead && section.time + ahead <= framesOf(section).end; ++ahead)
            images.preloadVideoFrame(file, track, getVideoPosition(section, ahead));
}

// A null out means preload only. Both uses go through the same calculation, so the preload asks
// for the very window that the later read wants.
void InputMovieEffect::readAudio(std::unique_ptr<Media::AudioBuffer>* out, Render::RenderSection& section)
{
    auto* service = caches();
    if (!service || !refreshMediaInfo())
        return;
    double offset = 0;
    if (!getAudioReadOffset(section, offset))
        return;
    const auto samples = Render::RenderSection::getFrameSampleRange(section);
    const Cache::AudioCache::Position position{samples.objectOffset, samples.audioRate};
    const double rate = getSpeedRate(section);
    int32_t count = samples.count;
    if (rate < 0 && samples.audioRate > 0) {
        // A backwards window that reaches below the range's start: the part inside is read,
        // and what lies below plays as silence at the frame's end.
        const double step = std::abs(rate) / samples.audioRate;
        // The window's first source second is the offset plus the object's samples turned into
        // source time; below is how far that lies before the range.
        const double below = std::max(getPlayRange().start, 0.0) - (offset + double(samples.objectOffset) * step);
        if (below > 0) {
            // With 48000 steps a second, 0.01 s below gives 480 samples. The small tolerance keeps
            // a rounding error such as 480.0000001 from costing a further sample.
            const int64_t missing = int64_t(std::ceil(below / step - 1e-6));
            // The whole window lies below the range, so the frame stays silent and nothing is
            // read.
            if (missing >= count)
                return;
            count -= int32_t(missing);
            // Raised by the samples cut off, so the shorter read begins at the range's start and
            // still ends where the full window did.
            offset += double(missing) * step;
        }
    }
    auto& cache = service->getAudioCache();
    if (!out) {
        cache.preloadAudio(getFilePath(), getRequestTrack(), position, count, offset, rate);
        return;
    }
    *out = cache.getAudio(getFilePath(), getRequestTrack(), position, count, offset, rate);
    if (*out && count < samples.count) {
        // The caller expects a full frame: the samples read go to the front of a cleared buffer,
        // and the rest stays silent.
        auto whole = std::make_unique<Media::AudioBuffer>();
        whole->allocate(samples.count, 2);
        whole->clear();
        whole->copyFrom(0, **out, 0, count);
        *out = std::move(whole);
    }
}

// ---------------------------------------------------------------------------------------
// Edits

Edit::Scene* InputMovieEffect::requestScene(const EffectRequest& request)
{
    // The scene being edited takes precedence over the one currently open. The pointer is borrowed
    // and may be null.
    if (request.edit && request.edit->scene)
        return request.edit->scene.get();
    auto* edit = Edit::EditService::get();
    return edit ? edit->getCurrentScene().get() : nullptr;
}

void InputMovieEffect::markObjectChanged(const EffectRequest& request, bool rebuild)
{
    if (!request.edit)
        return;
    Undo::UpdateFlags& flags = *request.edit;
    // Flags are only added: a rebuild already asked for by another change in the same edit stays
    // set.
    flags.rebuildScene = flags.rebuildScene || rebuild;
    // The rows reload their values and stay: a speed typed key by key refits the object at
    // every key, and a rebuilt pane would close the field under the typing.
    flags.refreshSettingState = true;
    flags.refreshTimeSetting = true;
    flags.refreshColorSetting = true;
    flags.objectChanged = true;
    if (request.object)
        flags.changedObject = request.object->shared_from_this();
}

namespace {

Undo::UndoService* openUndo(const EffectRequest& request)
{
    auto* undo = Undo::UndoService::get();
    // A step that a drag or a typed value opened is still being recorded: the snapshots join
    // it and its owner commits it. A step of their own would drop the snapshots it holds, and
    // Ctrl+Z would take back the new length but not the speed that gave it.
    if (undo && request.edit && !undo->isRecording())
        request.edit->openUndoStep();
    return undo;
}

} // namespace

// Both callers record before setObjectLength, so that undo finds the old length.
void InputMovieEffect::recordObject(const EffectRequest& request)
{
    if (!request.object)
        return;
    if (auto* undo = openUndo(request))
        undo->addObjectUpdate(request.object->shared_from_this());
}

// Runs before adjustRangeToObject overwrites the position values, so that undo can bring them
// back.
void InputMovieEffect::recordEffect(const EffectRequest& request)
{
    if (!request.effect)
        return;
    if (auto* undo = openUndo(request))
        undo->addEffectUpdate(request.effect);
}

bool InputMovieEffect::fitObjectLength(const EffectRequest& request, bool resetRange)
{
    Edit::Scene* scene = requestScene(request);
    // The object gets a length only where a single one follows from range and speed: a loop has no
    // end, and sections or moving values have no one speed. The refresh stands last because it may
    // open the file.
    if (!request.object || !scene || !isPositionFixed() || !isSpeedConstant() || isLooping()
        || !request.object->sections.empty() || !refreshMediaInfo())
        return false;
    Edit::Object& object = *request.object;
    const Range range = getPlayRange();
    double s = isPlayRange() ? range.start : positionItem->value(0);
    double e = range.end;
    // New media start from their full length. This happens before the speed check, so the range is
    // reset even when slow playback then leaves the object's length alone.
    if (resetRange) {
        positionItem->setValue(0, 0.0);
        if (isPlayRange())
            positionItem->setValue(1, mediaLength);
        s = 0;
        e = mediaLength;
    }
    const double speed = speedItem->value(0) * 0.01;
    if (std::abs(speed) <= double(kFitSpeedFloor))
        return false; // slow playback never refits the object
    // 10 s at speed 200 and 30 fps make 10 / 2 * 30 = 150 frames. The absolute value covers
    // backwards play, and an empty range still leaves one frame.
    const int64_t frames = std::max<int64_t>(
        1, std::llround(std::abs((e - s) / speed) * double(scene->videoRate) / double(scene->videoScale)));
    // A longer media never lengthens the object unless the media itself changed.
    if (!resetRange && frames >= int64_t(object.end) - object.start + 1)
        return false;
    // kSetFile only sets the length, without recording or flagging anything. For a dragged edge,
    // adjustRangeToObject has recorded the effect before it calls this.
    if (request.code != EffectRequest::kSetFile) {
        if (request.code != EffectRequest::kStartMoved && request.code != EffectRequest::kEndMoved)
            recordObject(request);
        markObjectChanged(request, true);
    }
    // The count is capped before it is narrowed to 32 bits. The last argument tells the scene that
    // the start was the edge that moved.
    scene->setObjectLength(object, int32_t(std::min<int64_t>(frames, INT32_MAX)),
        request.code == EffectRequest::kStartMoved);
    return true;
}

// Unlike fitObjectLength without a reset, this may also lengthen the object: a full 10 s at 30 fps
// takes 300 frames at speed 100, 600 at 50 and 150 at -200.
bool InputMovieEffect::onSpeedChanged(const EffectRequest& request)
{
    Edit::Scene* scene = requestScene(request);
    if (!request.object || !scene || !isPositionFixed() || !isSpeedConstant() || isLooping()
        || !request.object->sections.empty() || !refreshMediaInfo())
        return false;
    const double speed = speedItem->value(0) * 0.01;
    if (std::abs(speed) <= double(kFitSpeedFloor))
        return false;
    const Range range = getPlayRange();
    const int64_t frames = std::max<int64_t>(1,
        std::llround(std::abs((range.end - range.start) / speed) * double(scene->videoRate) / double(scene->videoScale)));
    recordObject(request);
    markObjectChanged(request, true);
    scene->setObjectLength(*request.object, int32_t(std::min<int64_t>(frames, INT32_MAX)), false);
    return true;
}

// Keeps each source position on its timeline frame when an edge moves. With range {2, 12}, speed
// 100 and 30 fps on frames 0 to 299, dragging the start to 30 makes it {3, 12}, and dragging the
// end to 269 makes it {2, 11}.
bool InputMovieEffect::adjustRangeToObject(const EffectRequest& request)
{
    const int32_t code = request.code;
    Edit::Scene* scene = requestScene(request);
    if (!request.object || !scene || !isPositionFixed() || !isSpeedConstant() || isLooping())
        return false;
    // The user's setting that keeps the range fixed holds for dragged edges only; an object made
    // from another one still gets its share of the range.
    if (isPlayRange() && (code == EffectRequest::kStartMoved || code == EffectRequest::kEndMoved)) {
        const auto* edit = Edit::EditService::get();
        if (edit && edit->fixedMovieTimeRange)
            return false;
    }
    if (!refreshMediaInfo())
        return false;
    Edit::Object& object = *request.object;
    // The frames the range belonged to before the edit.
    Frames old = framesOf(object);
    if (code == EffectRequest::kMadeFromObject) {
        // For this code the argument is a pointer to the source object; for the two moves below it
        // is the edge's frame before the drag.
        const auto* source = reinterpret_cast<const Edit::Object*>(request.argument);
        if (!source)
            return false;
        old = framesOf(*source);
    } else if (code == EffectRequest::kStartMoved) {
        // Only the dragged edge is set back; the other keeps its present value and so does not
        // count as moved below.
        old.start = int32_t(request.argument);
    } else if (code == EffectRequest::kEndMoved) {
        old.end = int32_t(request.argument);
    } else {
        return false;
    }
    const Range range = getPlayRange();
    double d = isPlayRange() ? range.start : positionItem->value(0);
    double f = range.end;
    const bool startMoved = object.start != old.start;
    const bool endMoved = object.end != old.end;
    if (speedItem->value(0) >= 0) {
        if (startMoved)
            d = getPositionAtFrame(*scene, old, object.start);
        // One past the last frame, because the range ends where that frame's time is over.
        if (endMoved)
            f = getPositionAtFrame(*scene, old, double(object.end) + 1);
    } else {
        // Backwards the object shows its range from the end: both ends move over.
        const double oldD = d;
        // Both old ends are kept, since d may be overwritten before f is computed. With {2, 12} at
        // speed -100, ending at 269 instead of 299 gives 2 - 9 + 10 = 3 for d, and starting at 30
        // instead of 0 gives 2 - 1 + 10 = 11 for f.
        const double oldF = f;
        if (endMoved)
            d = getPositionAtFrame(*scene, old, double(object.end) + 1) + oldF - oldD;
        if (startMoved)
            f = getPositionAtFrame(*scene, old, object.start) + oldF - oldD;
    }
    if (code != EffectRequest::kMadeFromObject)
        recordEffect(request);
    markObjectChanged(request, false);
    // An edge dragged beyond the media stops at its start or end. The end is then held at or above
    // the new start, and the max keeps clamp's upper bound from falling below its lower one.
    d = std::clamp(d, 0.0, std::max(mediaLength.load(), 0.0));
    positionItem->setValue(0, d);
    if (isPlayRange())
        positionItem->setValue(1, std::clamp(f, d, std::max(mediaLength.load(), d)));
    // The clamping may have left less source than the dragged object covers, so the object is
    // shortened to what remains.
    if (code == EffectRequest::kStartMoved || code == EffectRequest::kEndMoved)
        fitObjectLength(request, false);
    return true;
}

bool InputMovieEffect::setFilePath(const EffectRequest& request, const std::u16string& path)
{
    // Dropped before the refit, whose refresh would otherwise answer with the old file's length.
    clearMediaInfo();
    if (fileItem)
        fileItem->setFilePath(path);
    // The result is ignored: the file counts as set even if the object keeps its length, for
    // example while looping.
    fitObjectLength(request, true);
    return true;
}

bool InputMovieEffect::onFileChanged(const EffectRequest& request)
{
    clearMediaInfo();
    if (getFilePath().empty())
        return false;
    if (refreshMediaInfo()) {
        fitObjectLength(request, true);
        return true;
    }
    // Copied first, because the item is emptied before the message that names the refused file is
    // posted.
    const std::u16string refused = getFilePath();
    if (fileItem)
        fileItem->path.clear();
    Event::postUnsupportedFile(refused);
    return false;
}

// ---------------------------------------------------------------------------------------
// Information and the settings pane

std::u16string InputMovieEffect::getInfoText()
{
    const std::u16string path = getFilePath();
    if (path.empty())
        return {};
    auto* input = Plugin::InputService::get();
    // Opened directly rather than taken from the media facts, which hold no picture size, channels
    // or bit depth. If that fails, the path alone is the text.
    const auto file = input ? input->openInputFile(path, mode) : nullptr;
    if (!file)
        return path;
    const Plugin::InputFile::Info& info = file->getInfo();
    double length = 0;
    if (mode == kAudioMode)
        length = info.sampleRate > 0 ? double(info.sampleCount) / info.sampleRate : 0.0;
    else
        length = info.rate > 0 ? double(info.frameCount) * info.scale / info.rate : 0.0;
    std::u16string text = path + u"\nTotalTime: " + System::formatTime(length) + u"\n";
    if (info.flags & Plugin::InputFile::kFlagVideo) {
        text += wide("Video: " + std::to_string(info.width) + " x " + std::to_string(info.height) + " / ")
            + System::formatNumber(Edit::EditService::getFrameRateValue(info.rate, info.scale)) + u"fps / "
            + pixelFormatName(info.format) + u"\n";
    }
    if (info.flags & Plugin::InputFile::kFlagAudio) {
        text += u"Audio: " + System::formatNumber(info.sampleRate / 1000.0)
            + wide("khz / " + std::to_string(info.channels) + "ch / ") + sampleFormatName(info.formatTag)
            + wide(std::to_string(info.bitsPerSample) + "bit\n");
    }
    // The name reported with the media information comes first, and the plugin's own name fills in
    // when it is empty.
    std::u16string reader = info.readerName;
    if (reader.empty() && file->getPlugin())
        reader = file->getPlugin()->getName();
    text += u"Plugin: ";
    text += reader.empty() ? reader : std::u16string(translated(Translate::TranslateService::Name, reader.c_str()));
    return text;
}

bool InputMovieEffect::showInfo()
{
    const std::u16string text = getInfoText();
    if (text.empty())
        return false;
    InfoToolTip::show(text);
    return true;
}

void InputMovieEffect::appendPlayRange(std::vector<MovementDefine*>& list)
{
    // The list receives a pointer to the service's movement and does not own it.
    if (auto* service = EffectService::get())
        list.push_back(&service->findMovement(kPlayRange));
}

// An end is shown one higher than its rounded frame: at 30 fps, 2 s as a start gives 60 and 6 s as
// an end gives 181. Without a frame rate, as for sound, the seconds pass through.
double InputMovieEffect::positionToFrame(double seconds, bool first)
{
    if (!refreshMediaInfo() || frameRate == 0)
        return seconds;
    return std::round(frameRate * seconds) + (first ? 0 : 1);
}

double InputMovieEffect::frameToPosition(double shown, bool first)
{
    if (!refreshMediaInfo() || frameRate == 0)
        return shown;
    // Undoes positionToFrame, including the extra one of an end: 181 at 30 fps gives 180 / 30 = 6
    // s. Because of the rounding there, a time between two frames comes back as the nearer one.
    return first ? shown / frameRate : (shown - 1) / frameRate;
}

} // namespace Effect
