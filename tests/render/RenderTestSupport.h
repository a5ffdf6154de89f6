/*
 * SceneBuilder puts the test effects into objects, and build() sorts the scene before a section or
 * a walk reads it. The effects' media and view calls then write to one process-wide log, which a
 * test empties with take() before the step it checks and reads with take() after it. The recording
 * workers keep each queued section, so a test can check what a walk asked for and in which order.
 * Tags are read through a static cast, so the first effect of an object must be a TestEffect.
 */
#pragma once
// Test effects that write what the render engine asks of them into one log, a scene
// builder, and workers that record what a walk queues instead of running it.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemInteger.h"
#include "media/AudioBuffer.h"
#include "render/RenderSection.h"
#include "render/SceneWalk.h"
#include "system/Text.h"

namespace RenderTest {

using Effect::EffectBase;

// Every call the test effects receive, as "<operation> <tag> L<layer> F<frame>".
class CallLog {
public:
    // The static inside an inline member gives one log for all test files of the program, created
    // once on first use even when threads race for it.
    static CallLog& get()
    {
        static CallLog log;
        return log;
    }
    void add(std::string line)
    {
        std::lock_guard lock(mutex);
        lines.push_back(std::move(line));
    }
    std::vector<std::string> take()
    {
        std::lock_guard lock(mutex);
        // Hands over the lines and leaves the log empty under one lock, so a line added by another
        // thread lands in this result or a later one, not in both.
        return std::exchange(lines, {});
    }

private:
    std::mutex mutex;
    std::vector<std::string> lines;
};

struct TestEffect : EffectBase {
    TestEffect(const char16_t* name, uint8_t type, uint8_t media, std::string tag)
        : EffectBase(name, type, media), tag(std::move(tag))
    {
    }
    // The copy takes the identity alone. throwIn, timeShift, dropsBuffer, the view values and the
    // range start at their defaults, so a test sets them on the effect that will really be called.
    std::shared_ptr<EffectBase> clone() const override
    {
        return std::make_shared<TestEffect>(name, type, media, tag);
    }

    void note(const char* operation, Render::RenderSection& s)
    {
        CallLog::get().add(std::string(operation) + " " + tag + " L" + std::to_string(s.layer) + " F"
            + std::to_string(s.frame));
        // The line is logged before the throw, so a failing call still shows in the log. An empty
        // throwIn matches no operation.
        if (throwIn == operation)
            throw std::runtime_error(tag + " failed");
    }

    void preInputVideo(Render::RenderSection& s) override
    {
        note("pre", s);
        // The log line above holds the frame as it came in. A shift of -3 turns frame 10 into 7
        // and time into 7.0, dropping any fraction; shift 0 leaves time as it was.
        if (timeShift) {
            s.frame += timeShift;
            s.time = s.frame;
        }
    }
    void preInputAudio(Render::RenderSection& s) override
    {
        note("preA", s);
        if (timeShift) {
            s.frame += timeShift;
            s.time = s.frame;
        }
    }
    void controlVideo(Render::RenderSection& s) override { note("control", s); }
    void controlAudio(Render::RenderSection& s) override { note("controlA", s); }
    Effect::OutputView getOutputView(Render::RenderSection& s) override
    {
        note("view", s);
        // Starts from a copy of the section's state, so position and rotation set earlier come
        // through; z and opacity are replaced in the copy, and s.state stays as it was.
        Effect::OutputView v = s.state;
        v.z = viewZ;
        v.opacity = viewOpacity;
        return v;
    }
    void inputAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& s) override
    {
        note("inA", s);
        out = std::make_unique<Media::AudioBuffer>();
        // As many samples as the frame needs, 1600 at 30 frames per second and 48000 Hz, at a
        // constant 1.0, so later gains can be read straight from the result.
        out->allocate(int32_t(Render::RenderSection::getFrameSampleRange(s).count), 2);
        for (int32_t i = 0; i < out->getSamples(); ++i)
            out->getChannel(0)[i] = out->getChannel(1)[i] = 1.0f;
    }
    void filterAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& s,
        std::unique_ptr<Media::AudioBuffer>& in) override
    {
        note("filterA", s);
        // Either way in is empty afterwards: dropped here with out left untouched, or moved to out
        // below.
        if (dropsBuffer) {
            in.reset();
            return;
        }
        // Channel 1 keeps its level, so the effect of this filter shows in channel 0 alone.
        for (int32_t i = 0; i < in->getSamples(); ++i)
            in->getChannel(0)[i] *= 0.5f;
        out = std::move(in);
    }
    void outputAudio(Render::RenderSection& s, Media::AudioBuffer& target, std::unique_ptr<Media::AudioBuffer>& in) override
    {
        note("outA", s);
        // Adds to the target, so several sounds mix, and stops at the shorter buffer. in is read
        // but stays with the caller.
        for (int32_t i = 0; i < std::min(target.getSamples(), in->getSamples()); ++i) {
            target.getChannel(0)[i] += in->getChannel(0)[i] * s.gainLeft;
            target.getChannel(1)[i] += in->getChannel(1)[i] * s.gainRight;
        }
    }
    Effect::EffectItemLayerRange& getLayerRange() override { return range; }

    std::string tag;
    Effect::EffectItemLayerRange range{&items, u"対象レイヤー数", 0};
    std::string throwIn;
    int32_t timeShift = 0;
    bool dropsBuffer = false;
    float viewZ = 0;
    float viewOpacity = 1;
};

inline std::shared_ptr<TestEffect> input(std::string tag, uint8_t media = EffectBase::kVideo)
{
    return std::make_shared<TestEffect>(u"テスト入力", EffectBase::kInput, media, std::move(tag));
}
inline std::shared_ptr<TestEffect> output(std::string tag, uint8_t media = EffectBase::kVideo,
    const char16_t* name = u"標準描画")
{
    return std::make_shared<TestEffect>(name, EffectBase::kOutput, media, std::move(tag));
}
inline std::shared_ptr<TestEffect> filter(std::string tag, uint8_t media = EffectBase::kVideo)
{
    return std::make_shared<TestEffect>(u"テストフィルタ", EffectBase::kFilter, media, std::move(tag));
}
inline std::shared_ptr<TestEffect> control(const char16_t* name, std::string tag, int32_t range,
    uint8_t media = EffectBase::kVideo)
{
    auto e = std::make_shared<TestEffect>(name, EffectBase::kControl, media, std::move(tag));
    e->range.value = range;
    return e;
}

// A scene of 1920 x 1080 at 30 frames per second, 48000 Hz.
class SceneBuilder {
public:
    SceneBuilder() : scene(std::make_shared<Edit::Scene>(0, 0))
    {
        scene->audioRate = 48000;
    }

    Edit::ObjectRef add(int32_t layer, int32_t start, int32_t end, std::initializer_list<std::shared_ptr<TestEffect>> effects,
        std::vector<int32_t> sections = {})
    {
        Edit::ObjectRef object = scene->createObject(layer, start, end);
        for (const auto& e : effects)
            object->effects.push_back(e);
        object->sections = std::move(sections);
        const std::u16string name = object->effects.empty() ? u"" : object->effects.front()->name;
        object->hasLayerRange = object->effects.front()->type == EffectBase::kControl && name != u"部分フィルタ";
        pendingRanges.push_back(object);
        return object;
    }

    // Sorts the layers; the layer-range flags are set after the sort, as the chain editor does.
    Edit::Scene& build()
    {
        // Flags are cleared while rebuild() runs and put back by index, so pendingRanges must keep
        // its order in between. A second build() after another add() keeps the earlier flags too.
        std::vector<bool> flags;
        for (const auto& o : pendingRanges) {
            flags.push_back(o->hasLayerRange);
            o->hasLayerRange = false;
        }
        scene->rebuild();
        for (size_t i = 0; i < pendingRanges.size(); ++i)
            pendingRanges[i]->hasLayerRange = flags[i];
        return *scene;
    }

    std::shared_ptr<Edit::Scene> scene;
    std::vector<Edit::ObjectRef> pendingRanges;
};

// What a walk queued, in order: the task kind and the section it carries.
struct QueuedTask {
    std::string kind;
    // Held by value, so later changes the walk makes to its section's own fields do not show here.
    Render::RenderSection section;
    std::string tag() const
    {
        if (!section.object || section.object->effects.empty())
            return {};
        return static_cast<TestEffect&>(*section.object->effects.front()).tag;
    }
};

class RecordingVideoWorker : public Render::VideoWalkWorker {
public:
    void queueFrameStart(Edit::Scene&, Media::RenderBuffer*) override { tasks.push_back({"start", {}}); }
    void queueObject(Render::RenderSection section) override { tasks.push_back({"object", std::move(section)}); }
    void queueControl(Render::RenderSection section) override { tasks.push_back({"control", std::move(section)}); }
    // Gives an empty run, and the clip tasks ignore the run passed to them, so tests tell them
    // apart by kind, order and section.
    Render::ClipRun openClipRun() override { return {}; }
    void queueClipBegin(Render::RenderSection section, const Render::ClipRun&) override
    {
        tasks.push_back({"clipBegin", std::move(section)});
    }
    void queueClipComposite(Render::RenderSection section, const Render::ClipRun&) override
    {
        tasks.push_back({"clipComposite", std::move(section)});
    }
    void queueFrameEnd() override { tasks.push_back({"end", {}}); }
    const char* walkerName() const override { return "RenderVideoWorker"; }

    // "object:tag" / "control:tag" / the other kinds, in queue order.
    static std::string label(const QueuedTask& t)
    {
        return t.kind == "object" || t.kind == "control" ? t.kind + ":" + t.tag() : t.kind;
    }
    std::vector<std::string> order() const
    {
        std::vector<std::string> out;
        for (const auto& t : tasks)
            out.push_back(label(t));
        return out;
    }
    // Gives the first match in queue order, for a label such as "object:top". It throws when
    // nothing matches, so the test fails with the missing name; the reference holds until tasks
    // changes.
    const QueuedTask& find(const std::string& kindAndTag) const
    {
        for (const auto& t : tasks)
            if (label(t) == kindAndTag)
                return t;
        throw std::runtime_error("no task " + kindAndTag);
    }

    std::vector<QueuedTask> tasks;
};

class RecordingAudioWorker : public Render::AudioWalkWorker {
public:
    // Keeps the count and leaves the buffer alone. sized stays -1 until this is called, which
    // tells no call from a count of 0.
    void queueSizing(Media::AudioBuffer*, int32_t count) override { sized = count; tasks.push_back({"size", {}}); }
    void queueObject(Render::RenderSection section) override { tasks.push_back({"object", std::move(section)}); }
    void queueControl(Render::RenderSection section) override { tasks.push_back({"control", std::move(section)}); }
    const char* walkerName() const override { return "RenderAudioWorker"; }

    int32_t sized = -1;
    std::vector<QueuedTask> tasks;
};

// Names of the object tags in a section list.
inline std::vector<std::string> listTags(const Render::RenderSection& section)
{
    std::vector<std::string> out;
    // A section without a list gives the same empty result as an empty list. Each listed object
    // needs at least one effect.
    if (section.sectionList)
        for (const auto& o : *section.sectionList)
            out.push_back(static_cast<TestEffect&>(*o->effects.front()).tag);
    return out;
}

} // namespace RenderTest
