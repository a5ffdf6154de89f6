#include "FilterHarness.h"

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "app/ProgramLists.h"
#include "cache/CacheService.h"
#include "effect/EffectService.h"
#include "effect/filter/FilterCatalogue.h"
#include "effect/object/ObjectCatalogue.h"
#include "effect/object/OutputAudioEffect.h"
#include "effect/object/OutputShaderEffect.h"
#include "media/AudioBuffer.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "plugin/InputService.h"
#include "resource/ResourceService.h"
#include "script/LuaInstance.h"
#include "script/ScriptEngineBinding.h"
#include "script/ScriptService.h"
#include "system/Config.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

namespace FilterHarness {

namespace {

float halfToFloat(uint16_t h) { return static_cast<float>(std::bit_cast<_Float16>(h)); }
// Rounds to the nearest half float, so 0.1 comes back as about 0.09998; comparisons after a round
// trip need a tolerance.
uint16_t floatToHalf(float f) { return std::bit_cast<uint16_t>(static_cast<_Float16>(f)); }

// mkdtemp creates the folder and writes its unique name over the X's in place, so the string
// returned is the real path. The caller has to remove the folder.
std::string makeTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvok2-filter-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

// The object's first effect: the input, whose picture the chain is handed instead.
class HarnessInput : public Effect::EffectBase {
public:
    HarnessInput() : EffectBase(u"harness input", kInput, kVideoAudio) {}
    std::shared_ptr<EffectBase> clone() const override { return std::make_shared<HarnessInput>(); }
};

} // namespace

// What the object's output received in a run, and whether it draws it.
struct Chain::Recorder {
    // Filled by HarnessOutput and emptied by prepare(), so it holds the drawings of the latest run
    // only.
    std::vector<Drawing> drawings;
    // When false, drawings are listed but not drawn, and the frame isn't read back either.
    bool drawn = true;
};

namespace {

// The object's output: records each picture it is handed and draws it into the frame
// target as the standard output does: placed by the section's state, or 1:1 when it was
// drawn off-screen already.
class HarnessOutput : public Effect::EffectBase, public Effect::OutputShaderEffect {
public:
    explicit HarnessOutput(std::shared_ptr<Chain::Recorder> recorder)
        : EffectBase(u"harness output", kOutput, kVideoAudio), recorder(std::move(recorder))
    {
    }
    // The copy shares the recorder, so drawings made through a clone still reach the Chain that
    // reads them.
    std::shared_ptr<EffectBase> clone() const override { return std::make_shared<HarnessOutput>(recorder); }
    Effect::OutputView getOutputView(Render::RenderSection& section) override { return section.state; }
    void outputVideo(Render::RenderSection& section, Media::RenderBuffer& target, Media::ResourceBuffer& image) override
    {
        auto& drawings = recorder->drawings;
        // Recorded before the check below, so sizes and offsets are known even when nothing is
        // drawn. The test for the first drawing also counts on this entry being in the list
        // already.
        drawings.push_back({image.getWidth(), image.getHeight(), section.state.x, section.state.y, section.part,
            section.partCount});
        if (!recorder->drawn)
            return;
        // The frame is cleared by the first drawing of a run, so runs that draw nothing
        // separately cost nothing here.
        if (drawings.size() == 1 && target.getTexture()) {
            static constexpr float transparent[4] = {0, 0, 0, 0};
            auto& context = Media::Direct3DService::Get().context();
            auto lock = context.lock();
            context.clear(*target.getTexture(), transparent);
        }
        // An off-screen drawing has used up the placement already; placing it by the section's
        // state again would apply it twice.
        if (section.offscreen)
            drawAtPixel(section, target, image);
        else
            drawObject(section, target, &image);
    }

private:
    std::shared_ptr<Chain::Recorder> recorder;
};

} // namespace

struct Services::Held {
    std::string folder;
    // True when the folder was made here. Only then is it deleted at the end, and only a caller's
    // folder gets its scripts accepted.
    bool ownFolder = false;
    std::shared_ptr<System::IniFile> user;
    App::Binding figureList; // figure choices by name, as start-up publishes them
    // Refers to the script service, so it has to go before that service is released.
    std::unique_ptr<Plugin::ScriptEngineBinding> scriptEngine;
};

// Takes the services in dependency order; the destructor releases them in reverse. An empty
// dataFolder means a temporary folder that lives as long as this object.
Services::Services(const std::string& dataFolder) : held(std::make_unique<Held>())
{
    // Only the software device where it is installed: runs are the same on every machine.
    const char* lavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
    // Has to be set before the graphics device is acquired below. A driver list already in the
    // environment is kept.
    if (!std::getenv("VK_ICD_FILENAMES") && std::filesystem::exists(lavapipe))
        setenv("VK_ICD_FILENAMES", lavapipe, 1);
    // Script lines are recognised by the address of their type, so they are printed whatever their
    // level; other lines below error level are dropped.
    System::Log::setSink([](const System::Log::Type& type, const char* source, const char* text) {
        // Script lines too: what scripts print is how script filters are checked.
        if (type.level >= System::Log::ERROR.level || &type == &System::Log::SCRIPT)
            std::fprintf(stderr, "%s: %s\n", source, text);
    });
    held->ownFolder = dataFolder.empty();
    held->folder = held->ownFolder ? makeTempFolder() : dataFolder;
    std::filesystem::create_directories(held->folder + "/install");
    // Both program folders lie inside the run's folder, and are set before the user document and
    // the services are acquired.
    System::FileName::setVariableList(System::FileName::buildVariableList(
        System::Utf8ToWide(held->folder + "/install"), System::Utf8ToWide(held->folder + "/user")));
    held->user = System::Config::acquireUserDocument();
    // The program's start-up order, for the services the filters reach.
    Media::ImageService::acquire();
    Media::Direct2DService::acquire();
    Media::Direct3DService::acquire();
    Resource::ResourceService::acquire(u"", u"");
    // Built from the resource service's list, so it comes after that service and is dropped before
    // it.
    held->figureList = App::bindFigureList(Resource::ResourceService::Get().figureList());
    // The readers the caches open pictures with (maps, patterns).
    Plugin::InputService::acquire();
    Cache::CacheService::acquire();
    held->scriptEngine = std::make_unique<Plugin::ScriptEngineBinding>(*Plugin::ScriptService::acquire());
    // A run may shorten the time project Lua gets, as automation runs of the program may, so
    // that a script that never ends does not hold it for the whole limit.
    if (const char* limit = std::getenv("TARVOK2_SCRIPT_TIME_LIMIT_MS"); limit && std::atol(limit) > 0)
        Plugin::LuaInstance::setRestrictedTimeLimit(std::chrono::milliseconds(std::atol(limit)));
    // The runner reads the scripts of the data folder it was given: that folder is the
    // caller's own choice.
    if (!held->ownFolder)
        Effect::EffectService::setScriptTrust([](const std::u16string&, const std::u16string*) { return true; });
    // One catalogue holds object kinds and filters together, which is why Chain::add checks the
    // type of what it creates.
    Effect::EffectCatalogue catalogue = Effect::ObjectCatalogue::kinds();
    const Effect::EffectCatalogue filters = Effect::FilterCatalogue::kinds();
    catalogue.insert(catalogue.end(), filters.begin(), filters.end());
    Effect::EffectService::acquire(catalogue);
}

Services::~Services()
{
    // Finishes the pending device work while everything it may use still exists.
    Media::Direct3DService::Get().context().flush();
    Effect::EffectService::release();
    // The script hook, the time limit, the folder variables and the log sink are static settings
    // that would outlast this object, so each is put back here.
    Effect::EffectService::setScriptTrust({});
    held->scriptEngine.reset();
    Plugin::LuaInstance::setRestrictedTimeLimit(Plugin::LuaInstance::kTimeLimit);
    Plugin::ScriptService::release();
    Cache::CacheService::release();
    Plugin::InputService::release();
    held->figureList = App::Binding();
    Resource::ResourceService::release();
    Media::Direct3DService::release();
    Media::Direct2DService::release();
    Media::ImageService::release();
    held->user.reset();
    System::FileName::setVariableList({});
    if (held->ownFolder) {
        std::error_code ec;
        // The error code form doesn't throw, which matters in a destructor; a folder that can't be
        // removed is left behind.
        std::filesystem::remove_all(held->folder, ec);
    }
    // Reset last, so errors logged during the releases above are still printed.
    System::Log::setSink({});
}

Media::ResourceBufferPtr upload(const Picture& picture)
{
    std::vector<uint16_t> halves(picture.pixels.size() * 4);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        for (int c = 0; c < 4; ++c)
            halves[i * 4 + c] = floatToHalf(picture.pixels[i][c]);
    auto buffer = std::make_unique<Media::ResourceBuffer>(0, 0);
    // Rows are packed without padding: four halves of 2 bytes make 8 bytes per pixel, so a picture
    // 10 wide has rows of 80 bytes.
    buffer->assignPixels(10, picture.width, picture.height, halves.data(), picture.width * 8);
    return buffer;
}

// The reverse of upload(): it expects a buffer of four half floats per pixel and reads it into
// tightly packed rows.
Picture readBack(const Media::ResourceBuffer& buffer)
{
    Picture picture(buffer.getWidth(), buffer.getHeight());
    std::vector<uint16_t> halves(picture.pixels.size() * 4);
    buffer.readBack(halves.data(), picture.width * 8);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        for (int c = 0; c < 4; ++c)
            picture.pixels[i][c] = halfToFloat(halves[i * 4 + c]);
    return picture;
}

Chain::Chain()
    : object(std::make_shared<Edit::Object>()), recorder(std::make_shared<Recorder>()),
      cache(std::make_unique<Render::ResourceCache>(int64_t(16384) * 16384))
{
    // The input has to be the object's first effect. The output follows it directly, and add()
    // appends the filters behind both.
    object->effects.push_back(std::make_shared<HarnessInput>());
    object->effects.push_back(std::make_shared<HarnessOutput>(recorder));
}

Chain::~Chain() = default;

// The frame rate is the fraction rate / scale, for example 30000 / 1001. Sound uses it to find
// where each frame's block starts.
void Chain::setRate(int32_t rate, int32_t scale)
{
    scene_.videoRate = rate;
    scene_.videoScale = scale;
}

// Takes effect at the next run, which sizes the frame target anew and raises a side below 1 to 1.
void Chain::setFrameSize(int32_t width, int32_t height)
{
    scene_.width = width;
    scene_.height = height;
}

void Chain::setDrawingsDrawn(bool drawn)
{
    recorder->drawn = drawn;
}

// Throws when the name is missing or unknown, when it names an effect that isn't a filter, or when
// no Services is alive. The reference stays good while the chain holds the effect.
Effect::EffectBase& Chain::add(const System::IniFile::SectionRef& section)
{
    const std::string name = section.findValue("effect.name").text;
    auto* service = Effect::EffectService::get();
    auto effect = service ? service->createEffect(System::Utf8ToWide(name)) : nullptr;
    if (!effect || effect->type != Effect::EffectBase::kFilter)
        throw std::runtime_error("no filter effect named \"" + name + "\" in section [" + section.name() + "]");
    // Loaded before the effect joins the object, so a section that throws here leaves the chain as
    // it was.
    effect->loadIniSectionParameter(section);
    object->effects.push_back(effect);
    return *effect;
}

Effect::EffectBase& Chain::add(const std::string& sectionText)
{
    System::IniFile document;
    // The header is added here, so the text must hold only the items of one section.
    document.loadMemory("[Effect]\n" + sectionText);
    return add(document.getSection("Effect"));
}

// For an effect made by the caller: its kind isn't checked and its parameters are used as they
// are.
void Chain::add(std::shared_ptr<Effect::EffectBase> effect)
{
    object->effects.push_back(std::move(effect));
}

void Chain::addAll(System::IniFile& document)
{
    for (const std::string& name : document.sectionNames()) {
        auto section = document.getSection(name);
        // Sections without an effect name are passed over, so a document may hold other sections
        // too. The rest join in document order.
        if (!section.findValue("effect.name").text.empty())
            add(section);
    }
}

void Chain::prepare()
{
    object->start = 0;
    // The end frame is inclusive: a length of 100 gives frames 0 to 99, and a length of 0 or less
    // still gives one frame.
    object->end = std::max(length_, 1) - 1;
    // A new section for each run, so placement changes and flags from the run before don't add up.
    section_ = Render::RenderSection(&scene_, frame_);
    section_.setObject(object);
    section_.cache = &cache_;
    section_.sectionList = std::make_shared<Render::ObjectList>(Render::ObjectList{object});
    section_.cache = cache.get();
    // An empty list also makes the next drawing the first one, which is what clears the frame.
    recorder->drawings.clear();
}

namespace {

Picture readFrame(Media::RenderBuffer& target)
{
    Picture picture(target.getWidth(), target.getHeight());
    std::vector<uint16_t> halves(picture.pixels.size() * 4);
    target.readBackInto(halves.data(), picture.width * 8);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        for (int c = 0; c < 4; ++c)
            picture.pixels[i][c] = halfToFloat(halves[i * 4 + c]);
    return picture;
}

} // namespace

// Returns null when no picture is left at the end of the chain, as when it was drawn in separate
// pieces.
Media::ResourceBufferPtr Chain::run(Media::ResourceBufferPtr input)
{
    prepare();
    auto& direct3D = Media::Direct3DService::Get();
    // Made at the first run, as it needs the device, and then kept for later runs.
    if (!frameTarget)
        frameTarget = std::make_unique<Media::RenderBuffer>(direct3D.PixelFormat, Media::Direct3DService::SampleDesc{});
    frameTarget->createTexture2D(uint32_t(std::max(scene_.width, 1)), uint32_t(std::max(scene_.height, 1)));
    // Set after prepare(), which replaces the section and with it any target set earlier.
    section_.state.target = frameTarget.get();
    return section_.applyFilters(std::move(input), nullptr, nullptr);
}

Result Chain::run(const Picture& input)
{
    Result result;
    auto output = run(upload(input));
    // Copied after the filters have run, since they change the state as they go.
    result.placement = section_.state;
    result.picture = output != nullptr;
    if (output)
        result.image = readBack(*output);
    result.drawings = recorder->drawings;
    // Without a drawing in this run the target was never cleared and may still show an older run,
    // so it is read only when something was drawn.
    if (!result.drawings.empty() && recorder->drawn)
        result.frame = readFrame(*frameTarget);
    return result;
}

// Takes interleaved stereo and returns as many samples. Each video frame's block goes through the
// filters in turn; where they return nothing, the result stays silent.
std::vector<float> Chain::runAudio(const std::vector<float>& interleaved, int32_t audioRate)
{
    scene_.audioRate = audioRate;
    const int64_t total = int64_t(interleaved.size() / 2);
    std::vector<float> mixed(size_t(total) * 2, 0.0f);
    auto at = [&](int32_t frame) {
        return Render::RenderSection::sampleAt(uint32_t(audioRate), frame, scene_.videoRate, scene_.videoScale);
    };
    // One block and one mix buffer serve every frame (a filter hands its block back).
    std::unique_ptr<Media::AudioBuffer> spare;
    Media::AudioBuffer out;
    // Both ends of a block come from at(), so blocks meet without gap or overlap even when their
    // lengths differ from frame to frame.
    for (int32_t frame = 0; at(frame) < total; ++frame) {
        const int64_t start = at(frame);
        // The last block is cut at the end of the sound. With 1600 samples per frame and 4000 in
        // all, the blocks are 1600, 1600 and 800.
        const int32_t n = int32_t(std::min(at(frame + 1), total) - start);
        // At a very low audio rate two frames can start at the same sample, which leaves nothing
        // to filter.
        if (n <= 0)
            continue;
        auto block = spare ? std::move(spare) : std::make_unique<Media::AudioBuffer>();
        block->allocate(n, 2);
        block->clear();
        const float* from = interleaved.data() + start * 2;
        float* left = block->getChannel(0);
        float* right = block->getChannel(1);
        for (int32_t i = 0; i < n; ++i) {
            left[i] = from[i * 2];
            right[i] = from[i * 2 + 1];
        }
        frame_ = frame;
        // Only the section is rebuilt per frame; the effects are the same objects throughout, so
        // what they keep between blocks carries over. frame_ is left at the last frame visited.
        prepare();
        block = section_.filterAudioWalk(std::move(block));
        if (!block || block->getSamples() == 0)
            continue;
        // Sized to n, not to the returned block, so the copy below stays within this frame's part
        // of the result.
        out.allocate(n, 2);
        out.clear();
        Effect::OutputAudioEffect::mixAudio(section_, out, *block);
        float* to = mixed.data() + start * 2;
        const float* mixedLeft = out.getChannel(0);
        const float* mixedRight = out.getChannel(1);
        for (int32_t i = 0; i < n; ++i) {
            to[i * 2] = mixedLeft[i];
            to[i * 2 + 1] = mixedRight[i];
        }
        // If the filters returned no block, spare stays empty and the next frame allocates a new
        // one.
        spare = std::move(block);
    }
    return mixed;
}

} // namespace FilterHarness
