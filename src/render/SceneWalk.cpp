/*
 * Walks a scene's layers from 0 upwards for one frame and queues on the worker what has to be
 * drawn or heard. A single RenderSection carries the current state through the walk, and what is
 * queued gets its own copy of it. Control objects open scopes (group, camera, time) that last up
 * to a layer number and change that state for the objects on later layers. The video walk also
 * holds objects back while a camera is open, to sort them by depth, and gathers clipping objects
 * into a mask. The scene's key is held during the walk, so a scene inside itself is refused.
 */
#include "render/SceneWalk.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "effect/EffectBase.h"
#include "effect/EffectItemInteger.h"

namespace Render {

namespace {

using Effect::EffectBase;

constexpr int32_t kAllLayers = 1000000;

bool isNamed(const EffectBase& effect, std::u16string_view name)
{
    return effect.name && std::u16string_view(effect.name) == name;
}

// The object's own scope end: its range when it acts on layers, else its own layer.
int32_t ownScopeEnd(const Edit::Object& object, int32_t layer)
{
    return object.hasLayerRange ? SceneWalk::rangeEnd(object) : layer;
}

// Runs an effect operation of the walk; an exception skips the object it was made for.
template <class F>
bool guarded(RenderWorkerBase& worker, F&& f)
{
    // Only std::exception is caught here; anything else leaves the walk. Callers must test the
    // result and queue nothing when it is false.
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        worker.reportEffectFailure(worker.walkerName(), e);
        return false;
    }
}

// The group scopes a section list takes after the object and its filter objects: the
// enclosing groups that carry filters, innermost first.
void appendGroupChain(RenderSection& section, const std::shared_ptr<ScopeRecord>& innermost)
{
    for (const ScopeRecord* scope = innermost.get(); scope; scope = scope->parent.get())
        if (scope->object && scope->object->effects.size() >= 2)
            section.sectionList->push_back(scope->object);
}

// Pops every scope that ends before layer i; true when the stack was not empty.
bool popScopes(std::vector<std::shared_ptr<ScopeRecord>>& stack, int32_t i)
{
    if (stack.empty())
        return false;
    // The whole stack is searched and not just its top, because an outer scope may end before an
    // inner one. At layer 5 a scope ending at 4 goes and one ending at 5 stays.
    std::erase_if(stack, [i](const std::shared_ptr<ScopeRecord>& s) { return s->scopeEnd < i; });
    return true;
}

class VideoWalk {
public:
    VideoWalk(VideoWalkWorker& worker, RenderSection& section) : worker(worker), s(section), walkFrame(section.frame) {}

    void run(int32_t lastLayer)
    {
        for (int32_t i = 0; i <= lastLayer; ++i)
            visit(i);
        // Scopes still open after the last layer end here. The camera comes first because closing
        // it still queues the objects it held back, and the frame end must follow all drawing.
        closeCamera();
        closeClip();
        worker.queueFrameEnd();
    }

private:
    // An object held back while a camera is open, with the section as it stood on its own layer.
    // Later changes of group or time in the walk therefore do not reach it.
    struct Pending {
        RenderSection section;
        float key = 1000000000.0f;
        bool eligible = false;
        bool failed = false;
    };

    void restoreTime()
    {
        s.frame = walkFrame;
        s.time = walkFrame;
    }

    void visit(int32_t i)
    {
        // This must come before the search for the active object, which looks at s.frame: a layer
        // past the scope has to be searched at the walk's own frame again.
        if (timeScopeEnd != 0 && timeScopeEnd < i && timeActive) {
            restoreTime();
            timeActive = false;
            timeScopeEnd = 0;
        }
        Edit::ObjectRef active = RenderSection::findActiveObject(*s.scene, i, s.frame, RenderSection::kVideo);
        if (!active)
            return;
        s.layer = i;
        s.state.layerMatrix.reset();
        // Scopes end lazily, at the next layer that has an active object. Once the stack has
        // become empty the section's group is null already, so nothing needs setting.
        if (popScopes(groups, i)) {
            s.groupScope = groups.empty() ? nullptr : groups.back();
            s.state.group = groups.empty() ? nullptr : groups.back()->object;
        }
        if (camera && camera->scopeEnd < i)
            closeCamera();
        // A runEnd of 0 means that no object has yet followed the clipping objects, so the run
        // stays open.
        if (clipOpen && clip.runEnd != 0 && clip.runEnd < i)
            closeClip();

        EffectBase& first = *active->effects.front();
        if (first.type == EffectBase::kControl) {
            // The first control or unclipped object after the clipping objects fixes how far the
            // mask reaches. With clipping objects on layers 2 and 3 and a plain object on 4,
            // runEnd becomes 4 and the run closes at the next occupied layer. A group control with
            // a range extends it to the end of that range.
            if (clipOpen && clip.runEnd == 0)
                clip.runEnd = ownScopeEnd(*active, i);
            control(active, first, i);
        } else if (first.type == EffectBase::kInput && active->effects.size() >= 2
            && (active->effects[1]->media == RenderSection::kVideo
                || active->effects[1]->media == RenderSection::kVideoAudio)) {
            // A clipping object goes straight to the mask, even while a camera is open, and gets
            // no layer offset.
            if (active->clipping) {
                clipped(active);
                return;
            }
            if (clipOpen && clip.runEnd == 0)
                clip.runEnd = ownScopeEnd(*active, i);
            // Under a camera the object is only stored; closeCamera decides its place in the
            // drawing order.
            if (camera) {
                Pending entry{s};
                entry.section.setObject(active);
                pending.push_back(std::move(entry));
                return;
            }
            const Edit::Scene::LayerEntry& layerEntry = s.scene->getLayerEntry(i);
            if (layerEntry.layer && (layerEntry.layer->x != 0 || layerEntry.layer->y != 0)) {
                auto matrix = std::make_shared<Media::LayerMatrix>();
                matrix->x = layerEntry.layer->x;
                matrix->y = layerEntry.layer->y;
                // Clip space is 2 units wide and high with y pointing up, hence the factor 2 and
                // the minus sign. In a 1920 x 1080 scene an offset of x 96 and y 54 becomes 0.1
                // and -0.1.
                matrix->matrix[12] = 2.0f * float(matrix->x) / float(s.scene->width);
                matrix->matrix[13] = -2.0f * float(matrix->y) / float(s.scene->height);
                s.state.layerMatrix = std::move(matrix);
            }
            drawable(active, s);
        }
    }

    void control(const Edit::ObjectRef& object, EffectBase& first, int32_t i)
    {
        if (isNamed(first, SceneWalk::kGroupControl)) {
            auto scope = std::make_shared<ScopeRecord>();
            scope->object = object;
            scope->parent = s.groupScope;
            scope->scopeEnd = SceneWalk::rangeEnd(*object);
            // The control is dispatched before the section points to its scope, so it still sees
            // the enclosing group as its own. The scope opens even when the dispatch fails.
            controlDispatch(object, scope);
            s.groupScope = scope;
            s.state.group = object;
            groups.push_back(std::move(scope));
        } else if (isNamed(first, SceneWalk::kCameraControl)) {
            // Cameras do not nest: an open one is finished, with its held-back objects drawn,
            // before the next begins.
            closeCamera();
            auto scope = std::make_shared<ScopeRecord>();
            scope->object = object;
            scope->scopeEnd = SceneWalk::rangeEnd(*object);
            controlDispatch(object, scope);
            camera = std::move(scope);
            s.cameraScope = camera;
            s.state.camera = object;
        } else if (isNamed(first, SceneWalk::kTimeControl)) {
            // Time controls do not stack either. Going back to the walk's frame first makes the
            // new control start from there and not from the time set by the previous one.
            if (timeActive)
                restoreTime();
            s.setObject(object);
            // This runs on the walk's own section and queues nothing, so a time it sets holds for
            // the following layers. A failed call may have changed it halfway, hence the restore.
            if (!guarded(worker, [&] { first.preInputVideo(s); })) {
                restoreTime();
                timeActive = false;
                timeScopeEnd = 0;
                return;
            }
            timeActive = true;
            timeScopeEnd = ownScopeEnd(*object, i);
        } else {
            controlDispatch(object, nullptr);
        }
    }

    void controlDispatch(const Edit::ObjectRef& object, const std::shared_ptr<ScopeRecord>& opening)
    {
        s.setObject(object);
        if (!guarded(worker, [&] { object->effects.front()->preInputVideo(s); }))
            return;
        // The opening scope is set on a copy so that it does not stay in the walk's section and
        // reach later objects.
        RenderSection copy = s;
        copy.openingScope = opening;
        worker.queueControl(std::move(copy));
    }

    void drawable(const Edit::ObjectRef& object, RenderSection& section)
    {
        section.setObject(object);
        // The list has to exist before the group chain is appended to it, and both must be
        // complete before the pre-input pass. The reset afterwards only clears the walk's section,
        // as the queued one is a copy.
        section.makeSectionList(RenderSection::kVideo);
        appendGroupChain(section, section.groupScope);
        if (guarded(worker, [&] { section.preInputVideoPass(); }))
            worker.queueObject(section);
        section.sectionList.reset();
    }

    void clipped(const Edit::ObjectRef& object)
    {
        if (!clipOpen) {
            clip = worker.openClipRun();
            clip.runEnd = 0;
            clipOpen = true;
            worker.queueClipBegin(s, clip);
        }
        // Only the copy is aimed at the mask; the walk's section keeps the frame's target for the
        // objects that follow.
        RenderSection copy = s;
        copy.state.target = clip.mask.get();
        drawable(object, copy);
        s.clipFirst = false;
    }

    void closeClip()
    {
        if (!clipOpen)
            return;
        worker.queueClipComposite(s, clip);
        clip = ClipRun();
        clipOpen = false;
    }

    // Ends the camera scope in three steps: objects that take part in the camera are sorted and
    // drawn, the camera control is dispatched again, and the other objects are drawn without a
    // camera in layer order.
    void closeCamera()
    {
        if (!camera)
            return;
        // The keys read the camera's and the groups' matrices of this frame.
        worker.waitForQueued();
        // These pointers lead into pending, which must not grow or shrink until the sorted objects
        // are queued.
        std::vector<Pending*> eligible;
        for (Pending& entry : pending) {
            const Edit::Object& object = *entry.section.object;
            EffectBase* output = object.effects.size() >= 2 ? object.effects[1].get() : nullptr;
            // An object takes part only when its camera flag is set, it is not a clipping object
            // and its second effect is an output other than the basic one.
            entry.eligible = object.camera && !object.clipping && output && !isNamed(*output, SceneWalk::kBasicOutput);
            if (!entry.eligible) {
                entry.section.state.camera.reset();
                entry.section.cameraScope.reset();
                continue;
            }
            Effect::OutputView view;
            if (!guarded(worker, [&] { view = output->getOutputView(entry.section); })) {
                // With eligible set but no place in the sorted list, a failed object is skipped by
                // both drawing loops.
                entry.failed = true;
                continue;
            }
            const RowMatrix m = entry.section.getGroupCameraMatrix(view);
            // The last row is where the object's origin lands, so z / w is its depth: z 9 and w 10
            // give 0.9. A z of zero or less is kept undivided.
            const float z = m.at(3, 2);
            const float w = m.at(3, 3);
            entry.key = z > 0 ? z / w : z;
            // Translucent or blended objects need what lies behind them drawn already, so they are
            // moved behind the opaque ones. Keys of 0.9 and 0.5 for opaque objects and 0.95 for a
            // translucent one are drawn as 0.9, 0.5, then -9999.05.
            if (view.opacity < 1.0f || view.blendMode != 0)
                entry.key -= 10000.0f;
            eligible.push_back(&entry);
        }
        // Larger keys are drawn first, and a stable sort leaves objects of equal depth in layer
        // order.
        std::stable_sort(eligible.begin(), eligible.end(),
            [](const Pending* a, const Pending* b) { return a->key > b->key; });
        for (Pending* entry : eligible)
            drawable(entry->section.object, entry->section);

        // The camera control's second pass, its scope now set.
        const int32_t layer = s.layer;
        // The control must run under its own layer number. The walk may already be on a later
        // layer when the camera closes, so its number is put back afterwards.
        s.layer = camera->object->layer;
        controlDispatch(camera->object, nullptr);
        s.layer = layer;
        s.state.camera.reset();
        s.cameraScope.reset();
        camera.reset();
        s.cameraFirstPass = false;

        for (Pending& entry : pending)
            if (!entry.eligible && !entry.failed)
                drawable(entry.section.object, entry.section);
        pending.clear();
    }

    VideoWalkWorker& worker;
    RenderSection& s;
    const int32_t walkFrame;
    bool timeActive = false;
    int32_t timeScopeEnd = 0;
    std::vector<std::shared_ptr<ScopeRecord>> groups;
    std::shared_ptr<ScopeRecord> camera;
    std::vector<Pending> pending;
    ClipRun clip;
    bool clipOpen = false;
};

// The audio walk has no camera or clipping, so sounding objects are queued at once in layer order.
// Group and time scopes work as in the video walk.
class AudioWalk {
public:
    AudioWalk(AudioWalkWorker& worker, RenderSection& section) : worker(worker), s(section), walkFrame(section.frame) {}

    void run()
    {
        for (int32_t i = 0; i <= s.scene->lastLayer; ++i)
            visit(i);
    }

private:
    void restoreTime()
    {
        s.frame = walkFrame;
        s.time = walkFrame;
        // The sample position belongs to the frame and has to return with it, or objects after a
        // time control would be read from the wrong place.
        s.sampleStart = RenderSection::sampleAt(s.audioRate, walkFrame, s.scene->videoRate, s.scene->videoScale);
    }

    void visit(int32_t i)
    {
        if (timeScopeEnd != 0 && timeScopeEnd < i && timeActive) {
            restoreTime();
            timeActive = false;
            timeScopeEnd = 0;
        }
        Edit::ObjectRef active = RenderSection::findActiveObject(*s.scene, i, s.frame, RenderSection::kAudio);
        if (!active)
            return;
        s.layer = i;
        s.volume.reset();
        if (popScopes(groups, i)) {
            s.groupAudioScope = groups.empty() ? nullptr : groups.back();
            s.groupAudio = groups.empty() ? nullptr : groups.back()->object;
        }
        EffectBase& first = *active->effects.front();
        if (first.type == EffectBase::kControl) {
            if (isNamed(first, SceneWalk::kGroupAudioControl)) {
                auto scope = std::make_shared<ScopeRecord>();
                scope->object = active;
                scope->parent = s.groupAudioScope;
                scope->scopeEnd = SceneWalk::rangeEnd(*active);
                controlDispatch(active, scope);
                s.groupAudioScope = scope;
                s.groupAudio = active;
                groups.push_back(std::move(scope));
            } else if (isNamed(first, SceneWalk::kTimeControl)) {
                if (timeActive)
                    restoreTime();
                setCurrent(active);
                if (!guarded(worker, [&] { first.preInputAudio(s); })) {
                    restoreTime();
                    timeActive = false;
                    timeScopeEnd = 0;
                    return;
                }
                timeActive = true;
                timeScopeEnd = ownScopeEnd(*active, i);
            } else {
                controlDispatch(active, nullptr);
            }
        } else if (first.type == EffectBase::kInput && active->effects.size() >= 2
            && (active->effects[1]->media == RenderSection::kAudio
                || active->effects[1]->media == RenderSection::kVideoAudio)) {
            const Edit::Scene::LayerEntry& entry = s.scene->getLayerEntry(i);
            if (entry.layer && (entry.layer->volume != 100.0f || entry.layer->balance != 0.0f)) {
                const float v = entry.layer->volume * 0.01f;
                const float b = entry.layer->balance * 0.01f;
                // Balance only lowers the opposite side: volume 50 and balance 20 give left 0.5 x
                // 0.8 = 0.4 and right 0.5, while -100 mutes the right.
                auto volume = std::make_shared<Media::Volume>(Media::Volume{v, v});
                if (b > 0)
                    volume->left *= 1.0f - b;
                else if (b < 0)
                    volume->right *= 1.0f + b;
                s.volume = std::move(volume);
            }
            dispatch(active);
        }
    }

    void setCurrent(const Edit::ObjectRef& object)
    {
        s.setObject(object);
        // This is how far the current position lies past the object's start, in samples. It uses
        // s.sampleStart, so it follows a time control's shift and must be set anew for each
        // object.
        s.objectSampleOffset
            = s.sampleStart - RenderSection::sampleAt(s.audioRate, object->start, s.scene->videoRate, s.scene->videoScale);
    }

    void dispatch(const Edit::ObjectRef& object)
    {
        setCurrent(object);
        s.makeSectionList(RenderSection::kAudio);
        appendGroupChain(s, s.groupAudioScope);
        if (guarded(worker, [&] { s.preInputAudioPass(); }))
            worker.queueObject(s);
        s.sectionList.reset();
    }

    void controlDispatch(const Edit::ObjectRef& object, const std::shared_ptr<ScopeRecord>& opening)
    {
        setCurrent(object);
        if (!guarded(worker, [&] { object->effects.front()->preInputAudio(s); }))
            return;
        RenderSection copy = s;
        copy.openingScope = opening;
        worker.queueControl(std::move(copy));
    }

    AudioWalkWorker& worker;
    RenderSection& s;
    const int32_t walkFrame;
    bool timeActive = false;
    int32_t timeScopeEnd = 0;
    std::vector<std::shared_ptr<ScopeRecord>> groups;
};

} // namespace

namespace SceneWalk {

int32_t rangeEnd(const Edit::Object& object)
{
    int32_t range = 0;
    if (!object.effects.empty()) {
        try {
            range = object.effects.front()->getLayerRange().value;
        } catch (const std::exception&) {
            range = 0; // an effect without a range acts on every layer below
        }
    }
    // The result is the last layer included: layer 3 with range 2 ends at 5, and with range 0 at
    // 1000003.
    return object.layer + (range == 0 ? kAllLayers : range);
}

bool video(VideoWalkWorker& worker, const VideoWalkArgs& args)
{
    RenderSection section(args.scene, args.frame);
    section.mediaOffset = args.mediaOffset;
    section.state.target = args.target;
    section.cache = args.cache;
    section.anchorList = args.anchorList;
    // The start is queued before the recursion check, so it also happens for a scene that is then
    // refused.
    worker.queueFrameStart(*args.scene, args.target);

    // The offset keeps a nested walk apart from a plain walk of the same scene on this thread:
    // scene 7 uses key 7 or 1000000007.
    const int32_t key = args.scene->id + (args.nested ? RenderWorkerBase::kNestedKeyOffset : 0);
    SceneKeyScope scope(worker, key);
    if (!scope.entered()) {
        worker.warnRecursion(key);
        return false;
    }
    const int32_t lastLayer = std::min(args.lastLayer, args.scene->lastLayer);
    VideoWalk walk(worker, section);
    walk.run(lastLayer);
    return true;
}

bool audio(AudioWalkWorker& worker, Edit::Scene& scene, int32_t frame, Media::AudioBuffer* output)
{
    RenderSection section(&scene, frame);
    section.output = output;
    section.sampleStart = RenderSection::sampleAt(section.audioRate, frame, scene.videoRate, scene.videoScale);
    // Taking the length as the difference of two frame positions makes successive frames meet
    // without gap or overlap, even when a frame is not a whole number of samples. The frame is
    // widened before the addition so that the largest value cannot overflow.
    const int64_t next = RenderSection::sampleAt(section.audioRate, int64_t(frame) + 1, scene.videoRate, scene.videoScale);
    // Sizing is queued ahead of the key check, so the output gets its length even when the walk is
    // refused.
    worker.queueSizing(output, int32_t(next - section.sampleStart));

    SceneKeyScope scope(worker, scene.id);
    if (!scope.entered()) {
        worker.warnRecursion(scene.id);
        return false;
    }
    AudioWalk walk(worker, section);
    walk.run();
    return true;
}

} // namespace SceneWalk

} // namespace Render
