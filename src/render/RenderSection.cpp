/*
 * Carries one object of a scene through its drawing or mixing at one frame. makeSectionList
 * gathers the object and the filter objects that apply to it; filterWalk and filterAudioWalk send
 * a picture or a sound through the filters of that list, and outputVideo and outputAudio hand the
 * result to the output effect of the list's first object, the head. Effects read the current
 * object, its range and its section time from the section itself, so withObject sets these for
 * each step and puts them back afterwards. The object must be set before the list is made.
 */
#include "render/RenderSection.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "effect/EffectBase.h"
#include "media/AudioBuffer.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/PreInputBuffer.h"
#include "render/ResourceCache.h"

namespace Render {

namespace {

using Effect::EffectBase;

// The control effect that filters the layers below it and is drawn by nobody.
constexpr std::u16string_view kPartialFilter = u"部分フィルタ";

bool isPartialFilter(const Edit::Object& object)
{
    return !object.effects.empty() && object.effects.front()->type == EffectBase::kControl
        && object.effects.front()->name == kPartialFilter;
}

// The output effect of an object: its second effect.
EffectBase* outputEffect(const Edit::Object& object)
{
    return object.effects.size() >= 2 ? object.effects[1].get() : nullptr;
}

} // namespace

RenderSection::RenderSection(Edit::Scene* scene, int32_t frame) : scene(scene)
{
    this->frame = frame;
    this->time = frame;
    if (scene)
        audioRate = uint32_t(std::max(scene->audioRate, 0));
}

RenderSection::~RenderSection() = default;

// Finds the section of the object that the frame falls in. The boundaries count from the object's
// start and must ascend. With start 100, end 199, boundaries 30 and 60, and frame and time 145,
// the offset is 45: index 1 of 3, starting at 130, elapsed 15, progress 45 / 99. A frame exactly
// on a boundary belongs to the later section.
void RenderSection::setSectionFrame(Effect::SectionTime& out, const Edit::Object& object, int32_t frame, double time)
{
    Effect::ObjectFrame range;
    range.start = object.start;
    range.end = object.end;
    range.middles = object.sections;
    const int64_t offset = int64_t(frame) - object.start;
    out.index = int32_t(std::upper_bound(object.sections.begin(), object.sections.end(), offset,
                            [](int64_t value, int32_t boundary) { return value < boundary; })
        - object.sections.begin());
    out.count = int32_t(object.sections.size()) + 1;
    const int32_t sectionStart = out.index == 0 ? object.start : object.start + object.sections[size_t(out.index - 1)];
    out.elapsed = time - sectionStart;
    out.length = std::max(range.sectionLength(out.index), 1);
    // Reaches 1 on the object's last frame, not after it; the lower bound of 1 keeps an object of
    // a single frame from dividing by zero.
    out.progress = (time - object.start) / std::max(object.end - object.start, 1);
}

void RenderSection::setObject(const Edit::ObjectRef& current)
{
    // A null object is stored as well, but the range and section time then keep their former
    // values.
    object = current;
    if (!current)
        return;
    start = current->start;
    end = current->end;
    middles = current->sections;
    setSectionFrame(sectionTime, *current, frame, time);
}

// Makes target current while f runs. The destructor of Restore puts the object, range and section
// time back, also when f throws. Anything else f changes in the section, such as drawn, stays
// changed.
template <class F>
void RenderSection::withObject(const Edit::ObjectRef& target, F&& f)
{
    struct Restore {
        RenderSection& section;
        Edit::ObjectRef object;
        Effect::SectionTime time;
        Effect::ObjectFrame range;
        ~Restore()
        {
            section.object = std::move(object);
            section.sectionTime = time;
            static_cast<Effect::ObjectFrame&>(section) = range;
        }
    } restore{*this, object, sectionTime, static_cast<const Effect::ObjectFrame&>(*this)};
    setObject(target);
    f();
}

bool RenderSection::isActive(const Edit::Object& object, uint8_t media)
{
    if (object.effects.empty())
        return false;
    const EffectBase& first = *object.effects.front();
    // A filter object counts as long as one of its effects is enabled, since each filters on its
    // own. Any other object stands or falls with its first effect.
    if (first.type == EffectBase::kFilter) {
        if (std::none_of(object.effects.begin(), object.effects.end(), [](const auto& e) { return !e->disabled; }))
            return false;
    } else if (first.disabled) {
        return false;
    }
    // Equal media match, and kAnyMedia takes everything. A request for kVideoAudio also takes
    // objects of video or audio alone, and a kVideoAudio object answers every request but kCamera.
    // A kAudio object asked for with kVideo is refused.
    const uint8_t m = first.media;
    return m == media || media == kAnyMedia || ((m == kVideo || m == kAudio) && media == kVideoAudio)
        || (m == kVideoAudio && media != kCamera);
}

Edit::ObjectRef RenderSection::findActiveObject(Edit::Scene& scene, int32_t layer, int32_t frame, uint8_t media)
{
    const Edit::Scene::LayerEntry& entry = scene.getLayerEntry(layer);
    // An entry without a layer record is not hidden and is still searched.
    if (entry.layer && entry.layer->hide)
        return {};
    Edit::ObjectRef found = entry.findObjectAtFrame(frame);
    if (!found || !isActive(*found, media))
        return {};
    return found;
}

// The object comes first, then the active filter objects on the layers after it, up to the first
// active object that is no filter. Empty layers and inactive objects are passed over. For an
// object on layer 3, filters on 4, 6 and 8 and an input object on 7, the list holds the objects of
// 3, 4 and 6.
void RenderSection::makeSectionList(uint8_t media)
{
    auto list = std::make_shared<ObjectList>();
    list->push_back(object);
    if (scene) {
        for (int32_t j = layer + 1; j <= scene->lastLayer; ++j) {
            Edit::ObjectRef below = findActiveObject(*scene, j, frame, media);
            if (!below)
                continue;
            if (below->effects.front()->type != EffectBase::kFilter)
                break;
            list->push_back(std::move(below));
        }
    }
    // A new list replaces the old one instead of changing it, so whoever still holds the old list
    // can finish walking it.
    sectionList = std::move(list);
}

// Each boundary is computed from frame 0 and rounded by itself, so errors do not add up and
// neighbouring frames meet without a gap. At 44100 Hz and 30000/1001, frames 1 and 2 start at 1471
// and 2943: frame 0 has 1471 samples and frame 1 has 1472.
int64_t RenderSection::sampleAt(uint32_t audioRate, int64_t frame, int32_t rate, int32_t scale)
{
    if (rate == 0)
        return 0;
    return int64_t(std::round(double(audioRate) * double(frame) * double(scale) / double(rate)));
}

RenderSection::SampleRange RenderSection::getFrameSampleRange(const RenderSection& section)
{
    SampleRange range;
    if (!section.scene)
        return range;
    const Edit::Scene& s = *section.scene;
    const uint32_t rate = uint32_t(std::max(s.audioRate, 0));
    range.audioRate = int32_t(rate);
    range.start = sampleAt(rate, section.frame, s.videoRate, s.videoScale);
    // The count is the distance to the next frame's start and may differ from frame to frame; a
    // fixed count would drift away from sampleAt.
    range.count = int32_t(sampleAt(rate, int64_t(section.frame) + 1, s.videoRate, s.videoScale) - range.start);
    // How far the frame lies into the object, in samples. At 48000 Hz and 30/1, an object starting
    // at frame 10 gives 19200 - 16000 = 3200 at frame 12.
    if (section.object)
        range.objectOffset = range.start - sampleAt(rate, section.object->start, s.videoRate, s.videoScale);
    return range;
}

// A control effect answers for itself. The head, or an object without a list, asks its own output
// effect, and a filter object further down asks the head's, since that is where its picture is
// drawn. Without an output effect the section's state is the answer. The section needs an object
// with at least one effect.
Effect::OutputView RenderSection::getOutputView(RenderSection& section)
{
    const Edit::Object& current = *section.object;
    EffectBase& first = *current.effects.front();
    if (first.type == EffectBase::kControl)
        return first.getOutputView(section);
    const bool isHead = !section.sectionList || section.sectionList->empty()
        || section.sectionList->front() == section.object;
    if (isHead) {
        EffectBase* output = outputEffect(current);
        return output ? output->getOutputView(section) : section.state;
    }
    Effect::OutputView view;
    const Edit::ObjectRef head = section.sectionList->front();
    section.withObject(head, [&] {
        EffectBase* output = outputEffect(*head);
        view = output ? output->getOutputView(section) : section.state;
    });
    return view;
}

// Sends the image through the enabled video filters of the list, object by object. With after set,
// everything up to and including that effect is skipped: for the effects input, output, A, B and
// after = A, the walk starts at B and goes on to the filter objects below.
std::unique_ptr<Media::ResourceBuffer> RenderSection::filterWalk(std::unique_ptr<Media::ResourceBuffer> image,
    const EffectBase* after)
{
    if (!sectionList)
        return image;
    // Keeps the list alive if an effect gives the section a new one during the walk.
    const std::shared_ptr<ObjectList> list = sectionList;
    for (const Edit::ObjectRef& filtered : *list) {
        if (!image)
            break;
        withObject(filtered, [&] {
            for (const auto& effect : filtered->effects) {
                if (after) {
                    // Cleared once for the whole walk, so the objects that follow are filtered
                    // from their first effect. An effect that is not in the list is never met, and
                    // nothing is filtered.
                    if (effect.get() == after)
                        after = nullptr;
                    continue;
                }
                if (effect->type != EffectBase::kFilter || effect->disabled
                    || (effect->media != kVideo && effect->media != kVideoAudio))
                    continue;
                // A filter may change its input in place: never the cache's shared picture.
                Media::ResourceBuffer::ownedCopy(image);
                std::unique_ptr<Media::ResourceBuffer> out;
                effect->filterVideo(out, *this, image);
                // A filter that leaves out empty ends the walk: the return leaves this object, and
                // the test at the top of the loop stops the rest.
                image = std::move(out);
                if (!image)
                    return;
            }
        });
    }
    return image;
}

// Runs the filters without an anchor list, so they cannot add preview handles from here. SetAside
// puts the list back, also when a filter throws.
std::unique_ptr<Media::ResourceBuffer> RenderSection::applyFilters(std::unique_ptr<Media::ResourceBuffer> image,
    const EffectBase* after, RenderSection* other)
{
    struct SetAside {
        RenderSection& section;
        Anchor::AnchorList* list;
        ~SetAside() { section.anchorList = list; }
    } aside{*this, anchorList};
    anchorList = nullptr;
    image = filterWalk(std::move(image), after);
    // Passes on that a filter has drawn. The flag of the other section is only ever raised here,
    // never cleared.
    if (other && drawn)
        other->drawn = true;
    return image;
}

// Draws with the head's output effect, whichever object of the list is current. Nothing is drawn
// without a target, without a list, or with neither image nor mesh.
void RenderSection::outputVideo(Media::ResourceBuffer* image)
{
    if ((!image && !mesh) || !sectionList || sectionList->empty() || !object || isPartialFilter(*object)
        || !state.target)
        return;
    const Edit::ObjectRef head = sectionList->front();
    EffectBase* output = outputEffect(*head);
    if (!output)
        return;
    // The media base's scale, opacity and sampler are the drawing's own factors (a model
    // draws part by part with them); they apply on top of the object state for this call.
    struct Factors {
        Effect::OutputView& state;
        const Effect::OutputView saved;
        ~Factors() { state = saved; }
    } factors{state, state};
    // With a state scale of 2 and an own scale of 0.5 the effect sees 1. Factors restores the
    // saved state, so a second call starts from 2 again and the factors do not pile up.
    state.scaleX *= scaleX;
    state.scaleY *= scaleY;
    state.scaleZ *= scaleZ;
    state.opacity *= opacity;
    if (sampler)
        state.sampler = sampler;
    // The output effect belongs to the head and has to read the head's range and section time, not
    // those of a filter object that may be current.
    withObject(head, [&] {
        if (image) {
            output->outputVideo(*this, *state.target, *image);
        } else {
            // A vertex list alone is drawn with an image of no pixels.
            thread_local Media::ResourceBuffer none(0, 0);
            output->outputVideo(*this, *state.target, none);
        }
    });
}

// Refuses the same objects as outputVideo, but depends on the anchor list instead of a target or a
// picture.
void RenderSection::anchorDraw(int32_t width, int32_t height)
{
    if (!anchorList || !sectionList || sectionList->empty() || !object || isPartialFilter(*object))
        return;
    const Edit::ObjectRef head = sectionList->front();
    EffectBase* output = outputEffect(*head);
    if (!output)
        return;
    withObject(head, [&] { output->addPreviewAnchors(*this, width, height); });
}

namespace {

// Calls action on every effect of the section list that passes the test, each object
// made current in turn.
template <class Test, class Action>
void forEachListEffect(RenderSection& section, Test test, Action action)
{
    // Changes the current object without putting it back, so callers wrap it in withObject.
    if (!section.sectionList)
        return;
    const std::shared_ptr<ObjectList> list = section.sectionList;
    for (const Edit::ObjectRef& listed : *list) {
        section.setObject(listed);
        for (const auto& effect : listed->effects)
            if (!effect->disabled && test(*effect))
                action(*effect);
    }
}

bool isInputOrFilter(const EffectBase& e)
{
    return e.type == EffectBase::kInput || e.type == EffectBase::kFilter;
}

} // namespace

// The passes put the current object back through withObject on the section's own object.
void RenderSection::preInputVideoPass()
{
    // Passing the section's own object changes nothing at the start; it is there for the restore
    // at the end.
    withObject(object, [&] {
        forEachListEffect(*this, isInputOrFilter, [&](EffectBase& e) { e.preInputVideo(*this); });
    });
}

// Takes the enabled filters of every media, unlike filterAnchorPass and cameraLightAnchorPass,
// which share the filters out by media.
void RenderSection::controlVideoPass()
{
    withObject(object, [&] {
        forEachListEffect(*this, [](const EffectBase& e) { return e.type == EffectBase::kFilter; },
            [&](EffectBase& e) { e.controlVideo(*this); });
    });
}

void RenderSection::filterAnchorPass(int32_t width, int32_t height)
{
    if (!anchorList)
        return;
    withObject(object, [&] {
        forEachListEffect(*this,
            [](const EffectBase& e) {
                return e.type == EffectBase::kFilter && (e.media == kVideo || e.media == kVideoAudio);
            },
            [&](EffectBase& e) { e.addPreviewAnchors(*this, width, height); });
    });
}

void RenderSection::cameraLightAnchorPass(int32_t width, int32_t height)
{
    if (!anchorList)
        return;
    withObject(object, [&] {
        forEachListEffect(*this, [](const EffectBase& e) { return e.type == EffectBase::kFilter && e.media == kCamera; },
            [&](EffectBase& e) { e.addPreviewAnchors(*this, width, height); });
    });
}

void RenderSection::preInputAudioPass()
{
    withObject(object, [&] {
        forEachListEffect(*this, isInputOrFilter, [&](EffectBase& e) { e.preInputAudio(*this); });
    });
}

// The sound's counterpart of filterWalk. A buffer without samples ends the walk just as a missing
// one does, so the caller may get back either.
std::unique_ptr<Media::AudioBuffer> RenderSection::filterAudioWalk(std::unique_ptr<Media::AudioBuffer> buffer)
{
    if (!sectionList)
        return buffer;
    const std::shared_ptr<ObjectList> list = sectionList;
    for (const Edit::ObjectRef& filtered : *list) {
        if (!buffer || buffer->getSamples() == 0)
            break;
        withObject(filtered, [&] {
            for (const auto& effect : filtered->effects) {
                if (effect->type != EffectBase::kFilter || effect->disabled
                    || (effect->media != kAudio && effect->media != kVideoAudio))
                    continue;
                std::unique_ptr<Media::AudioBuffer> out;
                effect->filterAudio(out, *this, buffer);
                buffer = std::move(out);
                if (!buffer || buffer->getSamples() == 0)
                    return;
            }
        });
    }
    return buffer;
}

// Accepts a null or empty buffer and then mixes nothing, which lets queueObject pass on the result
// of filterAudioWalk unchecked.
void RenderSection::outputAudio(std::unique_ptr<Media::AudioBuffer>& buffer)
{
    if (!buffer || buffer->getSamples() == 0 || !sectionList || sectionList->empty() || !output)
        return;
    const Edit::ObjectRef head = sectionList->front();
    EffectBase* effect = outputEffect(*head);
    if (!effect)
        return;
    // As with pictures, the head is made current, so its output effect works with the head's own
    // range and section time.
    withObject(head, [&] { effect->outputAudio(*this, *output, buffer); });
}

} // namespace Render
