/*
 * Lets a plugin's OUTPUT_PLUGIN_TABLE act as an export writer. The plugin object copies and checks
 * the table, and createOutputFile joins the save path, the current scene and the frame source into
 * an ExternalOutputFile. Its save hands func_output an OUTPUT_INFO full of static callbacks,
 * through which the plugin pulls pictures and sound and reports progress. Those callbacks have no
 * context argument and find their export through currentJob, so just one export can run at a time.
 */
#include "plugin/ExternalOutputPlugin.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "cache/CacheService.h"
#include "media/PixelFormat.h"
#include "plugin/PluginTableText.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Plugin {
namespace {

constexpr const char* kInitializePlace = "Plugin::ExternalOutputPlugin::initializeExternalOutputPlugin";
constexpr const char* kVideoPlace = "Plugin::ExternalOutputFile::getVideo";
constexpr const char* kAudioPlace = "Plugin::ExternalOutputFile::getAudio";

// The first character goes into the lowest byte, matching the format codes the plugin passes to
// getVideo.
constexpr uint32_t fourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// The writers' staging buffers: the cache service's while it runs, else (tools and tests
// without it) buffers of this layer.
Cache::VideoStagingBuffer& videoBuffer()
{
    static Cache::VideoStagingBuffer own;
    // Looked up on every call and not remembered, so the choice follows whether the cache service
    // exists at that moment.
    auto* cache = Cache::CacheService::get();
    return cache ? cache->videoWriteBuffer : own;
}

Cache::AudioWriteStagingBuffer& audioBuffer()
{
    static Cache::AudioWriteStagingBuffer own;
    auto* cache = Cache::CacheService::get();
    return cache ? cache->audioWriteBuffer : own;
}

} // namespace

// The export whose save is inside func_output, or null between exports. It is atomic because a
// callback may read it from a thread other than the one running save.
std::atomic<ExternalOutputFile*> ExternalOutputFile::currentJob{nullptr};

// A null source makes the next constructor fetch the table from the library; both public
// constructors share the checks that way.
ExternalOutputPlugin::ExternalOutputPlugin(const OUTPUT_PLUGIN_TABLE* source, PluginLibraryRef owner)
    : ExternalOutputPlugin(std::move(owner), source)
{
}

ExternalOutputPlugin::ExternalOutputPlugin(const TrustedFile& file)
    : ExternalOutputPlugin(PluginLibrary::load(file, "Plugin::ExternalOutputPlugin::ExternalOutputPlugin",
                               "Plugin::ExternalOutputPlugin::~ExternalOutputPlugin"),
          nullptr)
{
}

// The table of a library just loaded is fetched here, once the library is known.
ExternalOutputPlugin::ExternalOutputPlugin(PluginLibraryRef owner, const OUTPUT_PLUGIN_TABLE* source)
    : ExternalOutputPlugin(initializeExternalOutputPlugin(source ? source
                                   : owner->getTable<OUTPUT_PLUGIN_TABLE>("GetOutputPluginTable",
                                         "(OUTPUT_PLUGIN_TABLE * (*)())proc",
                                         "Plugin::ExternalOutputPlugin::ExternalOutputPlugin"),
                               owner.get()),
          owner)
{
    // A table registered by another plugin leaves module null, and func_config then gets null as
    // its second argument.
    if (!source)
        module = library->handle();
}

// Table flag bit 1 stands for video and bit 2 for audio. The setting flag comes from the presence
// of func_config.
ExternalOutputPlugin::ExternalOutputPlugin(TableCopy copy, PluginLibraryRef owner)
    : OutputPlugin(copy.name, copy.filter,
          ((copy.table.flag & 1) ? kFlagVideo : 0) | ((copy.table.flag & 2) ? kFlagAudio : 0)
              | (copy.table.func_config ? kFlagSetting : 0)),
      table(copy.table), library(std::move(owner))
{
    information = copy.information;
}

ExternalOutputPlugin::~ExternalOutputPlugin() = default;

ExternalOutputPlugin::TableCopy ExternalOutputPlugin::initializeExternalOutputPlugin(
    const OUTPUT_PLUGIN_TABLE* source, PluginLibrary* owner)
{
    TableCopy copy = TableText::copyMediaTable(source, kInitializePlace, owner, u"OUTPUT_PLUGIN_TABLE");
    // At least one of the video and audio bits must be set; other bits alone do not make an output
    // plugin.
    if (!(copy.table.flag & 3))
        throw System::Exception::make(kInitializePlace, "invalid output plugin flag");
    // The one function that is required. func_config and func_get_config_text are optional and are
    // tested where they are used.
    if (!copy.table.func_output)
        throw System::Exception::make(kInitializePlace, "output plugin function not found", "func_output");
    return copy;
}

// Returns null when no path was given or there is no current scene. The scene is not asked for
// without a path.
std::shared_ptr<OutputFile> ExternalOutputPlugin::createOutputFile(OutputFrameSource& source)
{
    auto path = askSavePath(true, true);
    auto scene = path ? OutputFile::SceneInfo::current() : std::nullopt;
    if (!scene)
        return nullptr;
    return std::make_shared<ExternalOutputFile>(*scene, *path, source, *this);
}

// Does nothing without func_config. A failure of the plugin's dialog is not caught here and goes
// to the caller.
void ExternalOutputPlugin::showSetting()
{
    if (!table.func_config)
        return;
    auto config = table.func_config;
    void* library_ = module;
    void* owner = ownerWindow();
    callPluginFunction([&] { return config(owner, library_); }, "table.func_config",
        "Plugin::ExternalOutputPlugin::showSetting", information, library.get());
}

// Gives an empty text when the plugin has no such function. The returned pointer is the plugin's,
// so the text is copied at once and the pointer is not kept.
std::u16string ExternalOutputPlugin::getSettingText() const
{
    if (!table.func_get_config_text)
        return {};
    constexpr const char* place = "Plugin::ExternalOutputPlugin::getSettingText";
    auto text = table.func_get_config_text;
    const char16_t* given = callPluginFunction([&] { return text(); }, "table.func_get_config_text", place,
        information, library.get());
    return copyPluginText(given, place, information, library.get());
}

ExternalOutputFile::ExternalOutputFile(const SceneInfo& scene, std::u16string outputPath, OutputFrameSource& source,
    const ExternalOutputPlugin& plugin)
    : OutputFile(scene, std::move(outputPath), true, source), table(plugin.getTable()),
      information(plugin.getInformation()), library(plugin.getLibrary())
{
}

ExternalOutputFile::~ExternalOutputFile() = default;

// Translates the format code a plugin asks for; code 0 means BGRX8. An unknown code gives 0, which
// getVideo answers with a null pointer.
int32_t ExternalOutputFile::pixelFormatOf(uint32_t format)
{
    struct Entry {
        uint32_t format;
        int32_t pixelFormat;
    };
    static constexpr Entry kFormats[] = {
        {0, Media::PixelFormat::kBGRX8},
        {fourCC('Y', 'U', 'Y', '2'), Media::PixelFormat::kYUY2},
        {fourCC('P', 'A', '6', '4'), Media::PixelFormat::kRGBA16},
        {fourCC('H', 'F', '6', '4'), Media::PixelFormat::kRGBA16F},
        {fourCC('Y', 'C', '4', '8'), Media::PixelFormat::kYC48},
    };
    for (const Entry& entry : kFormats)
        if (entry.format == format)
            return entry.pixelFormat;
    return 0;
}

void ExternalOutputFile::checkTargets() const { System::File::checkWriteTarget(path, true); }

// Runs the whole export inside one func_output call. The plugin drives it by calling back, and its
// result becomes the result of save.
bool ExternalOutputFile::save()
{
    // Starting depths; the plugin can change them during the export through
    // func_set_prefetch_depth.
    setVideoPrefetchDepth(4);
    setAudioPrefetchDepth(4);
    const SceneInfo& scene = getScene();
    // Lives on the stack and points into this job's path, so the plugin may use it only until
    // func_output returns.
    OUTPUT_INFO info{};
    info.flag = 3;
    info.width = scene.width;
    info.height = scene.height;
    info.rate = scene.rate;
    info.scale = scene.scale;
    info.frame_count = getFrameCount();
    info.audio_rate = scene.audioRate;
    info.audio_channels = 2;
    info.audio_sample_count = int32_t(uint32_t(uint64_t(getAudioCount())));
    info.save_path = path.c_str();
    info.func_get_video = &ExternalOutputFile::getVideo;
    info.func_get_audio = &ExternalOutputFile::getAudio;
    info.func_abort_requested = &ExternalOutputFile::abortRequested;
    info.func_report_progress = &ExternalOutputFile::reportProgress;
    info.func_set_prefetch_depth = &ExternalOutputFile::setPrefetchDepth;

    auto output = table.func_output;
    // Must be set before func_output runs, since callbacks without a job return null, false or
    // nothing. Clear resets it on every way out, an exception included, so a late callback does
    // not find a finished export.
    currentJob = this;
    struct Clear {
        ~Clear() { currentJob = nullptr; }
    } clear;
    // A fault is shown by the output service, which ends the export as usual.
    return callPluginFunction([&] { return output(&info); }, "table.func_output", "Plugin::ExternalOutputFile::save",
        information, library.get());
}

// Returns a pointer into the shared staging buffer. The mutex is released on return and the next
// getVideo call reuses the buffer, so the plugin has to finish with one picture before asking for
// another.
void* ExternalOutputFile::getVideo(int frame, uint32_t format) noexcept
{
    return hostFunction(kVideoPlace, static_cast<void*>(nullptr), [&]() -> void* {
        ExternalOutputFile* job = currentJob;
        if (!job)
            return nullptr;
        const int32_t pixelFormat = pixelFormatOf(format);
        // The exception is built for its log entry and not thrown, because the plugin is the
        // caller here and gets null instead.
        if (!pixelFormat) {
            (void)System::Exception::make(kVideoPlace, "invalid video format.");
            return nullptr;
        }
        Cache::VideoStagingBuffer& buffer = videoBuffer();
        std::lock_guard lock(buffer.mutex);
        const SceneInfo& scene = job->getScene();
        Media::ImageBuffer::getBitmapInfoHeader(buffer.header, pixelFormat, scene.width, scene.height);
        buffer.bytes.allocMemory(buffer.header.biSizeImage, 32);
        // Frames outside the export's range are its first or last frame.
        const int32_t within = std::clamp(frame, 0, std::max(job->getFrameCount() - 1, 0));
        auto picture = job->getVideoFrame(job->getStartFrame() + within, pixelFormat, 1);
        // A picture that is missing or cannot be converted is replaced by zero bytes, so the
        // plugin still gets a full-sized buffer and the export can go on.
        if (!picture || !picture->convertTo(buffer.header, buffer.bytes.data(), buffer.header.biSizeImage)) {
            if (!picture)
                (void)System::Exception::make(kVideoPlace, "getVideo() failed.");
            std::memset(buffer.bytes.data(), 0, buffer.header.biSizeImage);
        }
        return buffer.bytes.data();
    });
}

// Fills the shared audio buffer with the requested range and stores the number of samples obtained
// in readed. As with getVideo, the next call overwrites the data.
void* ExternalOutputFile::getAudio(int start, int length, int* readed, uint32_t format) noexcept
{
    return hostFunction(kAudioPlace, static_cast<void*>(nullptr), [&]() -> void* {
        // Cleared before anything can end the call early, so those exits report no samples. The
        // pointer itself is optional.
        if (readed)
            *readed = 0;
        ExternalOutputFile* job = currentJob;
        if (!job)
            return nullptr;
        Cache::AudioWriteStagingBuffer& staging = audioBuffer();
        std::lock_guard lock(staging.mutex);
        Media::RawAudioBuffer& buffer = staging.buffer;
        // Emptied before the format check, so that an unknown format cannot hand out sound from
        // the previous call.
        buffer.samples = 0;
        buffer.data.setSize(0);
        if (format != Media::RawAudioBuffer::kFormatPcm && format != Media::RawAudioBuffer::kFormatFloat)
            return buffer.data.data();
        // The range is clamped to the export's sound: nothing before its start, nothing
        // past its end.
        const int64_t total = job->getAudioCount();
        // With 1000 samples in the export, start 900 and length 300 give 100 samples from 900.
        // Start -50 and length 100 give 100 samples from 0: the start moves, but the length is not
        // shortened for it.
        const int64_t first = std::clamp<int64_t>(start, 0, total);
        const int64_t count = std::clamp<int64_t>(length, 0, total - first);
        try {
            // Positions from the plugin count from the start of the export, so the export's own
            // audio start is added.
            job->readAudioSamples(job->getAudioStart() + first, count, format, buffer);
        } catch (const std::exception&) {
            // Sound that cannot be read reaches the plugin as none.
            buffer.samples = 0;
            buffer.data.setSize(0);
        }
        if (readed)
            *readed = int(buffer.samples);
        return buffer.data.data();
    });
}

bool ExternalOutputFile::abortRequested() noexcept
{
    // Loaded once into a local, so the null test and the use see the same job even if save clears
    // currentJob in between. Without a job the answer is false.
    ExternalOutputFile* job = currentJob;
    return job && job->isAborted();
}

void ExternalOutputFile::reportProgress(int progress, int total) noexcept
{
    if (ExternalOutputFile* job = currentJob)
        job->setProgress(progress, total);
}

void ExternalOutputFile::setPrefetchDepth(int video, int audio) noexcept
{
    hostProcedure("Plugin::ExternalOutputFile::setPrefetchDepth", [&] {
        if (ExternalOutputFile* job = currentJob) {
            // A negative depth means nothing sensible; it counts as the smallest.
            job->setVideoPrefetchDepth(uint32_t(std::max(video, 1)));
            // The limit of 1 applies before the cast, because -1 as uint32_t would be 4294967295.
            // Zero is raised to 1 as well.
            job->setAudioPrefetchDepth(uint32_t(std::max(audio, 1)));
        }
    });
}

} // namespace Plugin
