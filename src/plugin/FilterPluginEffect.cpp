/*
 * Makes a loaded filter plugin usable as an effect: it hands the current parameter values, scene
 * and object to the plugin's function and turns the answer into a picture or sound. The four input
 * and filter methods go through runVideo or runAudio, which prepare a call object and pass it to
 * invoke. That takes the plugin's record lock, fills the shared records, publishes the call object
 * for this thread and runs the function under the guard. The plugin's callbacks find their data
 * through that thread-local pointer. After a fault the input is passed on, and later calls skip
 * the plugin.
 */
#include "plugin/FilterPluginEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>

#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemData.h"
#include "effect/EffectItemFile.h"
#include "effect/InfoToolTip.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "media/PixelTransfer.h"
#include "media/ResourceBuffer.h"
#include "media/ResourceConvert.h"
#include "render/RenderSection.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Plugin {

using Effect::EffectItem;

namespace {

constexpr const char* kUpdatePlace = "Plugin::FilterPluginEffect::updateTableItems";

void fillScene(FILTER_SCENE_INFO& scene, const Render::RenderSection& section)
{
    // Cleared first, so a section without a scene gives the plugin zeros.
    scene = {};
    if (!section.scene)
        return;
    scene.width = section.scene->width;
    scene.height = section.scene->height;
    scene.rate = section.scene->videoRate;
    scene.scale = section.scene->videoScale;
    scene.sample_rate = section.scene->audioRate;
}

// The object's frames as the plugin sees them: counted from its first frame, inside the
// section it is drawn in.
void fillObject(FILTER_OBJECT_INFO& object, const Render::RenderSection& section, uint64_t effectId)
{
    object = {};
    object.effect_id = int64_t(effectId);
    if (!section.object || !section.scene)
        return;
    const Edit::Object& current = *section.object;
    const Edit::Scene& scene = *section.scene;
    // The project model has no separate number for an object; its address is what the
    // edit sections hand out as the object's reference, so both name it alike.
    object.id = int64_t(reinterpret_cast<intptr_t>(&current));
    // With start 100, end 199 and frameOffset 20, section frame 130 becomes object frame 10 of 80.
    // The end frame belongs to the object, hence the + 1 in the count.
    object.frame = section.frame - section.frameOffset - current.start;
    object.frame_count = current.end - section.frameOffset - current.start + 1;
    // A scene without a frame rate leaves time and duration at 0 instead of dividing by zero.
    // Frames times videoScale over videoRate gives seconds: 100 frames at 30000/1001 last about
    // 3.34.
    if (scene.videoRate > 0) {
        object.time = (section.time - current.start - section.frameOffset) * scene.videoScale / scene.videoRate;
        object.duration = double(scene.videoScale) * object.frame_count / scene.videoRate;
    }
}

// Adds the sound fields to an object that fillObject has already filled; run the other way round,
// fillObject would clear them.
void fillAudio(FILTER_OBJECT_INFO& object, const Render::RenderSection& section, const Media::AudioBuffer* block)
{
    const Render::RenderSection::SampleRange range = Render::RenderSection::getFrameSampleRange(section);
    object.sample_index = range.objectOffset;
    if (section.object && section.scene) {
        const Edit::Scene& scene = *section.scene;
        // A negative rate is raised to 0 first, as the unsigned cast would make it a huge one.
        const uint32_t rate = uint32_t(std::max(scene.audioRate, 0));
        // The length is the difference of two absolute sample positions, the one just after the
        // end frame and the one of the start frame, so it covers the whole object and not just
        // this block.
        object.sample_count = Render::RenderSection::sampleAt(rate, int64_t(section.object->end) + 1,
                                  scene.videoRate, scene.videoScale)
            - Render::RenderSection::sampleAt(rate, section.object->start, scene.videoRate, scene.videoScale);
    }
    // Without a block the plugin is told the size that currentBlock() would create: the frame's
    // sample count and two channels.
    object.block_sample_count = block ? block->getSamples() : range.count;
    object.channel_count = block ? block->getChannels() : 2;
}

// Every page of a plugin's block is touched once (read, or read and written back for a block
// to be written) on the calling thread, with nothing locked: memory the plugin does not have
// faults here, inside the plugin's guard, rather than on a helper thread that converts the
// rows or while an upload holds the GPU context.
void touchPluginPages(void* block, size_t bytes, bool writable)
{
    // Volatile keeps the compiler from dropping reads whose value is not used.
    auto* p = static_cast<volatile uint8_t*>(block);
    auto touch = [&](size_t at) {
        const uint8_t value = p[at];
        if (writable)
            p[at] = value;
    };
    for (size_t at = 0; at < bytes; at += 4096)
        touch(at);
    // The block need not start on a page boundary, so the steps of 4096 can miss its last page.
    // With 5000 bytes starting 4000 into a page, offsets 0 and 4096 touch the first two pages and
    // only byte 4999 reaches the third.
    if (bytes)
        touch(bytes - 1);
}

} // namespace

// The running video call of this thread: the plugin's callbacks find their picture here.
struct FilterPluginEffect::VideoCall {
    // The proc record points at this scene and object, so both must stay in place until the
    // plugin's function has returned.
    FILTER_SCENE_INFO scene{};
    FILTER_OBJECT_INFO object{};
    FILTER_PROC_VIDEO proc{};
    std::unique_ptr<Media::ResourceBuffer> input;   // what came in, kept for a fault
    std::unique_ptr<Media::ResourceBuffer> written; // what the plugin wrote
    static thread_local VideoCall* current;

    // Runs after fillObject, which cleared the size. Without an input picture, width and height
    // stay 0 until the plugin writes an image.
    void describe(const Render::RenderSection&)
    {
        if (input) {
            object.width = int32_t(input->getWidth());
            object.height = int32_t(input->getHeight());
        }
    }

    // A picture already written wins over the input, so a plugin that reads after writing gets its
    // own result back. Null when there is neither, or when the chosen one has no texture.
    const Media::ResourceBuffer* picture() const
    {
        const Media::ResourceBuffer* source = written ? written.get() : input.get();
        return source && source->hasTexture() ? source : nullptr;
    }

    // The plugin must provide width x height x 4 bytes for the current picture, for example
    // 8294400 for 1920 x 1080. Without a picture the buffer is left as it was.
    static void readImage(void* buffer) noexcept
    {
        VideoCall* call = current;
        if (!call || !buffer)
            return;
        hostProcedure("Plugin::FilterPluginEffect::readImage", [&] {
            const Media::ResourceBuffer* source = call->picture();
            if (!source)
                return;
            // Straight into the plugin's memory: rows of width x 4 bytes, nothing in between.
            auto& picture = const_cast<Media::ResourceBuffer&>(*source);
            // The cast to size_t comes first, so the product is formed in that type and not in 32
            // bits.
            touchPluginPages(buffer, size_t(picture.getWidth()) * picture.getHeight() * 4, true);
            Media::ResourceConvert::shared().readBackInto(picture, Media::PixelFormat::kRGBA8, true, buffer,
                picture.getWidth() * 4, Media::PixelTransfer::Threads::kHelpers);
        });
    }

    // Takes tightly packed RGBA rows and keeps them as the result of the call; a further write
    // replaces the earlier one. A refused image changes neither the result so far nor the size in
    // the object.
    static void writeImage(const void* buffer, int width, int height) noexcept
    {
        VideoCall* call = current;
        if (!call)
            return;
        hostProcedure("Plugin::FilterPluginEffect::writeImage", [&] {
            if (!buffer || width < 1 || height < 1 || width > int(Media::ResourceBuffer::kMaxSide)
                || height > int(Media::ResourceBuffer::kMaxSide)) {
                System::Log::warn("Plugin::FilterPluginEffect::writeImage", "image refused (%dx%d)", width, height);
                return;
            }
            touchPluginPages(const_cast<void*>(buffer), size_t(width) * size_t(height) * 4, false);
            call->written = Media::ResourceConvert::shared().convertPixels(Media::PixelFormat::kRGBA8,
                uint32_t(width), uint32_t(height), buffer, uint32_t(width) * 4, {},
                Media::PixelTransfer::Threads::kHelpers);
            // Set only once the conversion has succeeded. A following readImage delivers the new
            // picture, so the plugin needs the new size to judge its buffer.
            call->object.width = width;
            call->object.height = height;
        });
    }
};
// Null whenever no video call runs on the thread, which makes a callback from another thread or
// after the call do nothing.
thread_local FilterPluginEffect::VideoCall* FilterPluginEffect::VideoCall::current = nullptr;

// The sound counterpart of VideoCall. Reads and writes share one block that is changed in place,
// while the input is held apart for the case of a fault.
struct FilterPluginEffect::AudioCall {
    FILTER_SCENE_INFO scene{};
    FILTER_OBJECT_INFO object{};
    FILTER_PROC_AUDIO proc{};
    // Needed by currentBlock() to size a silent block; set by runAudio before the plugin runs.
    const Render::RenderSection* section = nullptr;
    std::unique_ptr<Media::AudioBuffer> input;
    std::unique_ptr<Media::AudioBuffer> block; // the current block: the input or one made for the plugin
    static thread_local AudioCall* current;

    void describe(const Render::RenderSection& at) { fillAudio(object, at, block.get()); }

    // The block the callbacks work on; a silent one of the frame's samples when none came in.
    Media::AudioBuffer* currentBlock()
    {
        if (!block) {
            block = std::make_unique<Media::AudioBuffer>();
            // The count is kept from going below 0. The two channels match what fillAudio
            // announced when there was no block.
            block->allocate(std::max(Render::RenderSection::getFrameSampleRange(*section).count, 0), 2);
            block->clear();
        }
        return block.get();
    }

    // Copies one channel as consecutive floats, as many as the block has samples: 1600 samples
    // need a buffer of 6400 bytes. After a write to that channel it returns the written samples.
    static void readSamples(float* buffer, int channel) noexcept
    {
        AudioCall* call = current;
        if (!call || !buffer)
            return;
        hostProcedure("Plugin::FilterPluginEffect::readSamples", [&] {
            Media::AudioBuffer* b = call->currentBlock();
            std::memcpy(buffer, b->getChannel(channel), size_t(b->getSamples()) * sizeof(float));
        });
    }

    // Overwrites one channel for the block's full sample count, so the plugin cannot change the
    // length. A channel it does not write keeps the incoming sound, or silence in a block made
    // here.
    static void writeSamples(const float* buffer, int channel) noexcept
    {
        AudioCall* call = current;
        if (!call || !buffer)
            return;
        hostProcedure("Plugin::FilterPluginEffect::writeSamples", [&] {
            Media::AudioBuffer* b = call->currentBlock();
            std::memcpy(b->getChannel(channel), buffer, size_t(b->getSamples()) * sizeof(float));
        });
    }
};
thread_local FilterPluginEffect::AudioCall* FilterPluginEffect::AudioCall::current = nullptr;

// Creates one item per snapshot entry, in the same order, because updateTableItems pairs items and
// records by index. The base is built from the source before the pointer is moved into the member.
FilterPluginEffect::FilterPluginEffect(std::shared_ptr<FilterPlugin> source)
    : EffectBase(source->getName().c_str(), source->getEffectKind(), source->getMediaKind()), plugin(std::move(source))
{
    for (const FilterPlugin::ItemDefault& d : plugin->getItems()) {
        std::unique_ptr<EffectItem> item;
        switch (d.type) {
        case FilterPlugin::ItemType::Track:
            item = std::make_unique<Effect::EffectItemNumber>(&items, d.name, d.value, d.minimum, d.maximum, d.step);
            break;
        case FilterPlugin::ItemType::Check:
            item = std::make_unique<Effect::EffectItemCheck>(&items, d.name, d.value != 0);
            break;
        case FilterPlugin::ItemType::Color:
            item = std::make_unique<Effect::EffectItemColor>(&items, d.name, uint32_t(d.value));
            break;
        case FilterPlugin::ItemType::Select:
            item = std::make_unique<Effect::EffectItemSelect>(&items, d.name, int32_t(d.value), d.choices);
            break;
        case FilterPlugin::ItemType::File:
            item = std::make_unique<Effect::EffectItemFile>(&items, d.name, &d.filter, d.path);
            break;
        case FilterPlugin::ItemType::Data:
            item = std::make_unique<Effect::EffectItemData>(&items, d.name, d.bytes.size(), d.bytes);
            break;
        }
        owned.push_back(std::move(item));
    }
    // One slot per item, sized once. The file records point into these strings, so the slots must
    // not be reallocated while a call runs.
    expandedPaths.resize(owned.size());
}

FilterPluginEffect::~FilterPluginEffect() = default;

// The new effect shares the plugin but starts from its registered defaults; the current item
// values are not copied here.
std::shared_ptr<Effect::EffectBase> FilterPluginEffect::clone() const
{
    return std::make_shared<FilterPluginEffect>(plugin);
}

// Answers 1 only for index 0 of an effect that handles both video and audio.
int32_t FilterPluginEffect::getSeparateAudioInfo(int32_t which) const
{
    return which == 0 && media == kVideoAudio ? 1 : 0;
}

// File requests concern the first file item in item order; further ones are not considered. Null
// when the plugin declared none.
Effect::EffectItemFile* FilterPluginEffect::firstFileItem() const
{
    for (EffectItem* item : items)
        if (item->kind == Effect::kItemFile)
            return dynamic_cast<Effect::EffectItemFile*>(item);
    return nullptr;
}

// An item without a filter accepts nothing, and a filter index of 0 counts as no match.
bool FilterPluginEffect::acceptsFile(const std::u16string& path) const
{
    const Effect::EffectItemFile* file = firstFileItem();
    return file && file->filter && System::FileName::findFilterIndex(*file->filter, path) != 0;
}

bool FilterPluginEffect::onRequest(const Effect::EffectRequest& request)
{
    Effect::EffectItemFile* file = firstFileItem();
    if (!file)
        return false;
    switch (request.code) {
    case Effect::EffectRequest::kSetFile:
        // For this code the argument must hold the address of a UTF-16 string; it is read here
        // without a check of its type.
        file->setFilePath(*reinterpret_cast<const std::u16string*>(request.argument));
        return true;
    case Effect::EffectRequest::kMediaInformation:
        Effect::InfoToolTip::showPath(file->path);
        return true;
    default: return false;
    }
}

// Writes this effect's values at the section's time into the plugin's shared records. The caller
// must hold the record lock until the plugin has finished reading, or another instance could
// overwrite them.
void FilterPluginEffect::updateTableItems(const Render::RenderSection& section)
{
    const std::vector<FilterPlugin::ItemDefault>& records = plugin->getItems();
    const size_t count = std::min(records.size(), items.size());
    for (size_t i = 0; i < count; ++i) {
        EffectItem* item = items[i];
        void* record = records[i].record;
        switch (item->kind) {
        case Effect::kItemNumber: {
            const auto& number = dynamic_cast<const Effect::EffectItemNumber&>(*item);
            // The value passes through single precision, so 0.1 reaches the plugin as about
            // 0.1000000015.
            static_cast<FILTER_TRACK_ITEM*>(record)->value = double(float(number.getCurrentValue(section)));
            break;
        }
        case Effect::kItemCheck:
            static_cast<FILTER_CHECK_ITEM*>(record)->value = dynamic_cast<const Effect::EffectItemCheck&>(*item).value;
            break;
        case Effect::kItemCheckInteger:
            static_cast<FILTER_CHECK_ITEM*>(record)->value =
                dynamic_cast<const Effect::EffectItemCheck&>(*item).value ? 1 : 0;
            break;
        case Effect::kItemFile: {
            const auto& file = dynamic_cast<const Effect::EffectItemFile&>(*item);
            // The record takes only a pointer, so the expanded text is kept in the effect. The
            // pointer stays good until the next update of this item replaces the string.
            expandedPaths[i] = System::FileName::expand(file.path);
            static_cast<FILTER_FILE_ITEM*>(record)->value = expandedPaths[i].c_str();
            break;
        }
        case Effect::kItemColor:
            static_cast<FILTER_COLOR_ITEM*>(record)->value =
                int32_t(dynamic_cast<const Effect::EffectItemColor&>(*item).rgb());
            break;
        case Effect::kItemSelect:
            static_cast<FILTER_SELECT_ITEM*>(record)->value = dynamic_cast<const Effect::EffectItemSelect&>(*item).value;
            break;
        case Effect::kItemData: {
            auto& data = dynamic_cast<Effect::EffectItemData&>(*item);
            // The record gets the address of the item's own bytes and not a copy, so they must
            // stay in place during the call.
            static_cast<FILTER_DATA_ITEM*>(record)->value = data.bytes.data();
            break;
        }
        default: throw System::Exception::make(kUpdatePlace, "invalid item type");
        }
    }
}

// Asked before any call is prepared. The skip flag belongs to the shared plugin, so the log gets
// one line for all its effects together and not one for each effect or frame.
bool FilterPluginEffect::usable() const
{
    if (!plugin->isDisabled())
        return true;
    if (plugin->firstSkip())
        System::Log::warnWide("Plugin::FilterPluginEffect", u"disabled filter plugin skipped [" + plugin->getName() + u"]");
    return false;
}

void FilterPluginEffect::faulted(const PluginFault& fault) const
{
    // A table of the program itself has no library to disable; the plugin is marked too.
    plugin->disable();
    reportPluginFailure(fault, u"");
}

// Shared by video and audio. The result is the plugin's own answer, or nullopt when it faulted or
// was already disabled, which lets the callers tell a refusal from a failure. Other exceptions
// pass through to the caller.
template <class Call, class Record>
std::optional<bool> FilterPluginEffect::invoke(Call& call, bool (*proc)(Record*), const char* callText,
    const char* place, const Render::RenderSection& section)
{
    try {
        // Taken before the records are filled and held until the plugin's function returns.
        // Leaving the try block releases it, so a fault is reported without the lock.
        std::lock_guard lock(plugin->recordLock());
        updateTableItems(section);
        fillScene(call.scene, section);
        fillObject(call.object, section, serial);
        // Must follow fillObject, which resets the object that this step completes.
        call.describe(section);
        // Saves the pointer that was current when it is constructed and restores it on return or
        // exception, so no callback finds a call object that is gone, and an outer call on the
        // same thread gets its own back.
        struct Current {
            Call* previous = Call::current;
            ~Current() { Call::current = previous; }
        } current;
        Call::current = &call;
        return callPluginFunction([&] { return proc(&call.proc); }, callText, place, plugin->getInformation(),
            plugin->getLibrary());
    } catch (const PluginFault& fault) {
        faulted(fault);
    } catch (const PluginDisabled&) {
    }
    return std::nullopt;
}

// A fault returns the input, true returns the written picture or else the input, and false leaves
// out empty.
void FilterPluginEffect::runVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section,
    std::unique_ptr<Media::ResourceBuffer> in, const char* place)
{
    // The input was moved into the parameter before this line, so the reset does not lose it even
    // if the caller uses one pointer for both.
    out.reset();
    if (!usable()) {
        out = std::move(in);
        return;
    }
    VideoCall call;
    call.input = std::move(in);
    call.proc = {&call.scene, &call.object, &VideoCall::readImage, &VideoCall::writeImage};
    const std::optional<bool> result =
        invoke(call, plugin->getTable().func_proc_video, "table.func_proc_video", place, section);
    if (!result)
        out = std::move(call.input);
    else if (*result)
        out = call.written ? std::move(call.written) : std::move(call.input);
}

// Same outcomes as runVideo, except that success returns the working block. This is null if
// nothing came in and the plugin used neither sample callback.
void FilterPluginEffect::runAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section,
    std::unique_ptr<Media::AudioBuffer> in, const char* place)
{
    out.reset();
    if (!usable()) {
        out = std::move(in);
        return;
    }
    AudioCall call;
    call.section = &section;
    call.proc = {&call.scene, &call.object, &AudioCall::readSamples, &AudioCall::writeSamples};
    if (in) {
        // The plugin works on a copy, so a fault leaves the sound that came in untouched.
        call.block = std::make_unique<Media::AudioBuffer>();
        call.block->allocate(in->getSamples(), in->getChannels());
        call.block->copyFrom(0, *in, 0, in->getSamples());
        call.input = std::move(in);
    }
    const std::optional<bool> result =
        invoke(call, plugin->getTable().func_proc_audio, "table.func_proc_audio", place, section);
    // The untouched original goes out here, since the plugin may have changed part of the block
    // before it faulted.
    if (!result)
        out = std::move(call.input);
    else if (*result)
        out = std::move(call.block);
}

// There is no picture to start from, so out stays empty unless the plugin writes one and returns
// true.
void FilterPluginEffect::inputVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section)
{
    runVideo(out, section, nullptr, "Plugin::FilterPluginEffect::inputVideo");
}

// Takes the picture over: the caller's pointer is null afterwards, whatever the plugin answers.
void FilterPluginEffect::filterVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection& section,
    std::unique_ptr<Media::ResourceBuffer>& in)
{
    runVideo(out, section, std::move(in), "Plugin::FilterPluginEffect::filterVideo");
}

// Without incoming sound, the first sample callback creates the silent block that the plugin
// fills.
void FilterPluginEffect::inputAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section)
{
    runAudio(out, section, nullptr, "Plugin::FilterPluginEffect::inputAudio");
}

void FilterPluginEffect::filterAudio(std::unique_ptr<Media::AudioBuffer>& out, Render::RenderSection& section,
    std::unique_ptr<Media::AudioBuffer>& in)
{
    runAudio(out, section, std::move(in), "Plugin::FilterPluginEffect::filterAudio");
}

} // namespace Plugin
