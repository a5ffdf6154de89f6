/*
 * Adapts a plugin's INPUT_PLUGIN_TABLE to the reader interface. Construction copies and checks the
 * table, and openFile then makes an ExternalInputFile that holds the plugin's file handle and a
 * checked description of the media. Reads fill a staging buffer shared by the process and turn the
 * bytes into the program's own image or audio objects. Calls into the plugin go through locked,
 * which serialises them unless the table declares them concurrent. Reads take the staging buffer's
 * mutex first and the plugin lock second, and new code must keep that order.
 */
#include "plugin/ExternalInputPlugin.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "media/PixelFormat.h"
#include "plugin/PluginTableText.h"
#include "plugin/ReadBuffers.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/FrameNumber.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Plugin {
namespace {

constexpr const char* kInitializePlace = "Plugin::ExternalInputPlugin::initializeExternalInputPlugin";
constexpr const char* kOpenPlace = "Plugin::ExternalInputPlugin::ExternalInputFile::open";
constexpr const char* kReadVideoPlace = "Plugin::ExternalInputPlugin::ExternalInputFile::readVideo";
constexpr const char* kReadAudioPlace = "Plugin::ExternalInputPlugin::ExternalInputFile::readAudio";
constexpr const char* kTimeToFramePlace = "Plugin::ExternalInputPlugin::ExternalInputFile::timeToFrame";
constexpr const char* kClosePlace = "Plugin::ExternalInputPlugin::ExternalInputFile::~ExternalInputFile";

// Bits of INPUT_INFO.flag, which describes one opened file. They are separate from the kTable
// bits, which say what the plugin can do at all.
constexpr int32_t kInfoVideo = 1;
constexpr int32_t kInfoAudio = 2;
constexpr int32_t kInfoTimeToFrame = 0x10;
constexpr int32_t kMaxSide = 16384;
constexpr uint32_t kMaxSampleRate = 768000;

// Packs four characters with the first in the lowest byte, as bitmap headers store them:
// 'Y','U','Y','2' becomes 0x32595559. The uint8_t casts keep a negative char from spreading its
// sign into the higher bytes.
constexpr uint32_t fourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// The audio the readers' block conversion takes: tag, bits, 1 or 2 channels.
bool readableAudio(uint32_t tag, uint32_t bits)
{
    // Tag 1 is integer PCM and tag 3 is IEEE float, so 16-bit and 24-bit integers and 32-bit
    // floats pass, while 8-bit or 32-bit integer sound is refused.
    return (tag == 1 && (bits == 16 || bits == 24)) || (tag == 3 && bits == 32);
}

// Logs why a description was refused; the open then fails like any file the plugin
// cannot read.
bool refuse(const std::u16string& name, const char* what)
{
    System::Log::warn(kOpenPlace, "[%s] INPUT_INFO refused: %s", System::WideToUtf8(name).c_str(), what);
    return false;
}

} // namespace

// Reports a fault here and then throws it on, so the caller still sees the operation fail. It
// takes no lock itself; callers wrap it in locked.
template <class F>
auto ExternalInputPlugin::call(F&& f, const char* callText, const char* place)
{
    try {
        return callPluginFunction(std::forward<F>(f), callText, place, getInformation(), library.get());
    } catch (const PluginFault& fault) {
        reportPluginFailure(fault, u"");
        throw;
    }
}

// Both public constructors end in the same private chain: get the table, copy and check it, then
// build the reader from the copy. A null source tells the next step to fetch the table from the
// library.
ExternalInputPlugin::ExternalInputPlugin(const INPUT_PLUGIN_TABLE* source, PluginLibraryRef owner)
    : ExternalInputPlugin(std::move(owner), source)
{
}

ExternalInputPlugin::ExternalInputPlugin(const TrustedFile& file)
    : ExternalInputPlugin(PluginLibrary::load(file, "Plugin::ExternalInputPlugin::ExternalInputPlugin",
                              "Plugin::ExternalInputPlugin::~ExternalInputPlugin"),
          nullptr)
{
}

// The table of a library just loaded is fetched here, once the library is known.
ExternalInputPlugin::ExternalInputPlugin(PluginLibraryRef owner, const INPUT_PLUGIN_TABLE* source)
    : ExternalInputPlugin(initializeExternalInputPlugin(source ? source
                                  : owner->getTable<INPUT_PLUGIN_TABLE>("GetInputPluginTable",
                                        "(INPUT_PLUGIN_TABLE*(*)())proc",
                                        "Plugin::ExternalInputPlugin::ExternalInputPlugin"),
                              owner.get()),
          owner)
{
    // Set for a table fetched from the library itself. A table registered by a general plugin
    // leaves module null, and func_config then receives null.
    if (!source)
        module = library->handle();
}

// The base class gets its name, filter and information from the checked copy, so the plugin's own
// table is no longer read from here on.
ExternalInputPlugin::ExternalInputPlugin(TableCopy copy, PluginLibraryRef owner)
    : InputPlugin(copy.name, copy.filter, kindOf(copy.table), copy.information), table(copy.table),
      library(std::move(owner))
{
    System::Log::verbose(kInitializePlace, "[%s] INPUT_PLUGIN_TABLE.flag=%d video=%d audio=%d",
        System::WideToUtf8(getName()).c_str(), table.flag, (getKind() & kKindVideo) ? 1 : 0,
        (getKind() & kKindAudio) ? 1 : 0);
}

ExternalInputPlugin::~ExternalInputPlugin() = default;

// Static, because it runs while the base class is still being built and the table member does not
// exist yet. The setting kind follows from the presence of func_config, not from a flag bit.
int32_t ExternalInputPlugin::kindOf(const INPUT_PLUGIN_TABLE& table)
{
    return ((table.flag & kTableVideo) ? kKindVideo : 0) | ((table.flag & kTableAudio) ? kKindAudio : 0)
        | (table.func_config ? kKindSetting : 0);
}

ExternalInputPlugin::TableCopy ExternalInputPlugin::initializeExternalInputPlugin(const INPUT_PLUGIN_TABLE* source,
    PluginLibrary* owner)
{
    TableCopy copy = TableText::copyMediaTable(source, kInitializePlace, owner, u"INPUT_PLUGIN_TABLE");
    const INPUT_PLUGIN_TABLE& t = copy.table;
    // A table must declare video or audio. The concurrent and multi-track bits describe how to
    // call it and are not enough alone: 0x30 is refused, 0x21 passes.
    if (!(t.flag & (kTableVideo | kTableAudio)))
        throw System::Exception::make(kInitializePlace, "invalid input plugin flag");
    // Every function a declared kind calls must be there.
    struct Needed {
        bool needed;
        const void* function;
        const char* name;
    };
    // Checking once here lets the later calls use these pointers without a null test. For example,
    // flag 0x21 (video and multi-track) needs func_read_video and func_set_track but not
    // func_read_audio. func_time_to_frame is left out because the need for it depends on the file;
    // describe checks it.
    const Needed needed[] = {
        {true, reinterpret_cast<const void*>(t.func_open), "func_open"},
        {true, reinterpret_cast<const void*>(t.func_close), "func_close"},
        {true, reinterpret_cast<const void*>(t.func_info_get), "func_info_get"},
        {(t.flag & kTableVideo) != 0, reinterpret_cast<const void*>(t.func_read_video), "func_read_video"},
        {(t.flag & kTableAudio) != 0, reinterpret_cast<const void*>(t.func_read_audio), "func_read_audio"},
        {(t.flag & kTableMultiTrack) != 0, reinterpret_cast<const void*>(t.func_set_track), "func_set_track"},
    };
    for (const Needed& n : needed)
        if (n.needed && !n.function)
            throw System::Exception::make(kInitializePlace, "input plugin function not found", n.name);
    return copy;
}

std::shared_ptr<InputFile> ExternalInputPlugin::openFile(const std::u16string& path, int32_t track)
{
    // shared_from_this needs the reader to be held by a shared pointer already. The file keeps
    // that reference, so the reader outlives its open files.
    auto file = std::make_shared<ExternalInputFile>(shared_from_this());
    if (!file->open(path, track))
        return nullptr; // dropping the file closes a handle it already holds
    return file;
}

void ExternalInputPlugin::showSetting(void* owner)
{
    // Without func_config there is nothing to show, and the call ends quietly. With it, the plugin
    // lock is held until the function returns, so reads of a plugin not declared concurrent wait
    // that long.
    if (!table.func_config)
        return;
    auto config = table.func_config;
    // The user asked for these settings: whoever asked shows a failure, once, as the failure
    // of that action; the file operations, which no one shows, report their own.
    locked([&] {
        callPluginFunction([&] { return config(owner, module); }, "table.func_config",
            "Plugin::ExternalInputPlugin::showSetting", getInformation(), library.get());
    });
}

// The reference is bound through the member owner, because the parameter has already been moved
// from. This relies on owner being declared before plugin in the class.
ExternalInputPlugin::ExternalInputFile::ExternalInputFile(std::shared_ptr<ExternalInputPlugin> reader)
    : owner(std::move(reader)), plugin(*owner)
{
    info.readerName = plugin.getName();
}

// Closes the handle under the plugin lock. A file whose func_open failed has a null handle and is
// not closed. Exceptions must stop here, since one leaving a destructor would end the program.
ExternalInputPlugin::ExternalInputFile::~ExternalInputFile()
{
    if (!handle)
        return;
    // A failing close has no caller to go to: it is logged by the exception builder and
    // the file is gone either way.
    try {
        auto close = plugin.table.func_close;
        void* h = handle;
        plugin.locked([&] {
            plugin.call([&] { return close(h); }, "table.func_close", kClosePlace);
        });
    } catch (const std::exception&) {
    }
}

// Translates a bitmap header's compression code and depth into a pixel format. The depth counts
// only for compression 0, where 24 and 32 bits are accepted and, say, 8 gives 0. For the
// four-character codes the depth is ignored. Callers must treat 0 as unsupported.
int32_t ExternalInputPlugin::ExternalInputFile::pixelFormatOf(uint32_t compression, uint16_t bitCount)
{
    if (compression == 0)
        return bitCount == 24 ? Media::PixelFormat::kBGRX8 : bitCount == 32 ? Media::PixelFormat::kBGRA8 : 0;
    struct Code {
        uint32_t fourCC;
        int32_t format;
    };
    static constexpr Code kCodes[] = {
        {fourCC('Y', 'U', 'Y', '2'), Media::PixelFormat::kYUY2},
        {fourCC('P', 'A', '6', '4'), Media::PixelFormat::kRGBA16},
        {fourCC('H', 'F', '6', '4'), Media::PixelFormat::kRGBA16F},
        {fourCC('Y', 'C', '4', '8'), Media::PixelFormat::kYC48},
    };
    for (const Code& code : kCodes)
        if (code.fourCC == compression)
            return code.format;
    return 0;
}

// Opens the handle, picks tracks, fetches the description, copies its records and has describe
// check them. When a step fails after func_open the handle stays set, and the destructor closes it
// once openFile drops the file.
bool ExternalInputPlugin::ExternalInputFile::open(const std::u16string& path, int32_t track)
{
    const INPUT_PLUGIN_TABLE& t = plugin.table;
    INPUT_INFO described{};
    BITMAPINFOHEADER videoFormat{};
    WAVEFORMATEX audioFormat{};
    int32_t videoTracks = 0;
    int32_t audioTracks = 0;
    const bool multiTrack = (t.flag & kTableMultiTrack) != 0;
    // One lock covers the whole sequence, so no other locked call reaches the plugin between
    // opening, track choice and description. The steps inside use plugin.call alone, because the
    // mutex is not recursive and a nested locked would block for ever.
    const bool described_ = plugin.locked([&] {
        handle = plugin.call([&] { return t.func_open(path.c_str()); }, "table.func_open", kOpenPlace);
        if (!handle)
            return false;
        if (multiTrack) {
            // Set before describe runs, which adds its own bits with |= and keeps this one.
            info.flags |= kFlagMultiTrack;
            // Track counts first, then the chosen track of each kind; a plugin that selects
            // another track than asked cannot open the file.
            for (int32_t type = 0; type < 2; ++type) {
                int32_t& count = type == 0 ? videoTracks : audioTracks;
                // An index of -1 asks for the number of tracks instead of selecting one. A count
                // of zero or less means the file has no track of this type, and nothing is
                // selected for it.
                count = plugin.call([&] { return t.func_set_track(handle, type, -1); }, "table.func_set_track", kOpenPlace);
                if (count <= 0) {
                    count = 0;
                    continue;
                }
                // The unsigned comparison handles negative and too large requests in one test, and
                // both give the last track. With 3 tracks, 1 stays 1, while 5 and -1 become 2.
                const int32_t index = uint32_t(track) > uint32_t(count - 1) ? count - 1 : track;
                if (plugin.call([&] { return t.func_set_track(handle, type, index); }, "table.func_set_track", kOpenPlace)
                    != index)
                    return false;
            }
        }
        // Asked after the tracks are selected, so that the description can be that of the chosen
        // tracks.
        if (!plugin.call([&] { return t.func_info_get(handle, &described); }, "table.func_info_get", kOpenPlace))
            return false;
        // The records the description points to are the plugin's; they are read here, under
        // the guard, and never again.
        return plugin.call(
            [&] {
                // The copy runs inside plugin.call because the pointers come from the plugin and
                // reading through them can fail just like its code. A missing record is skipped
                // here and refused below, outside the lock.
                if ((described.flag & kInfoVideo) && described.video_format)
                    std::memcpy(&videoFormat, described.video_format, sizeof(videoFormat));
                if ((described.flag & kInfoAudio) && described.audio_format)
                    std::memcpy(&audioFormat, described.audio_format, sizeof(audioFormat));
                return true;
            },
            "table.func_info_get", kOpenPlace);
    });
    if (!described_)
        return false;
    if ((described.flag & kInfoVideo) && !described.video_format)
        return refuse(plugin.getName(), "video without format");
    if ((described.flag & kInfoAudio) && !described.audio_format)
        return refuse(plugin.getName(), "audio without format");
    // The pointers are turned to the local copies, so describe never touches plugin memory. They
    // are valid only until open returns and must not be stored.
    described.video_format = (described.flag & kInfoVideo) ? &videoFormat : nullptr;
    described.audio_format = (described.flag & kInfoAudio) ? &audioFormat : nullptr;
    if (!describe(described))
        return false;
    // info.flags now holds the kinds that passed describe. A plugin without track selection counts
    // as having one track of each kind present.
    info.videoTracks = (info.flags & kFlagVideo) ? (multiTrack ? videoTracks : 1) : 0;
    info.audioTracks = (info.flags & kFlagAudio) ? (multiTrack ? audioTracks : 1) : 0;
    System::Log::verbose(kOpenPlace, "[%s] INPUT_INFO.flag=%d video=%d audio=%d multitrack=%d time2frame=%d",
        System::WideToUtf8(plugin.getName()).c_str(), described.flag, info.videoTracks, info.audioTracks,
        multiTrack ? 1 : 0, (info.flags & kFlagOwnTimeToFrame) ? 1 : 0);
    return true;
}

// Moves the description into info, one kind after the other, and refuses the file at the first
// value the readers cannot handle. Info may be partly filled after a refusal, which does no harm
// because open then fails and the file is dropped.
bool ExternalInputPlugin::ExternalInputFile::describe(const INPUT_INFO& d)
{
    const INPUT_PLUGIN_TABLE& t = plugin.table;
    const std::u16string& name = plugin.getName();
    // Video that the table never declared is ignored, not refused, since func_read_video was not
    // required of such a plugin. Audio is treated the same way below.
    if ((d.flag & kInfoVideo) && (t.flag & kTableVideo)) {
        const BITMAPINFOHEADER& format = *d.video_format;
        // The lower bound of 1 also refuses the negative height with which bitmap headers mark
        // top-down rows.
        if (format.biWidth < 1 || format.biWidth > kMaxSide || format.biHeight < 1 || format.biHeight > kMaxSide)
            return refuse(name, "frame size outside 1 to 16384");
        // Both must be positive because timeToFrame multiplies by the rate and divides by the
        // scale.
        if (d.rate <= 0 || d.scale <= 0)
            return refuse(name, "rate or scale not positive");
        if (d.frame_count < 1)
            return refuse(name, "no frames");
        const int32_t format_ = pixelFormatOf(format.biCompression, format.biBitCount);
        if (!format_)
            return refuse(name, "pixel format not supported");
        info.flags |= kFlagVideo;
        info.frameCount = d.frame_count;
        info.rate = d.rate;
        info.scale = d.scale;
        info.width = format.biWidth;
        info.height = format.biHeight;
        info.format = format_;
    }
    if ((d.flag & kInfoAudio) && (t.flag & kTableAudio)) {
        const WAVEFORMATEX& format = *d.audio_format;
        if (format.wFormatTag != 1 && format.wFormatTag != 3)
            return refuse(name, "audio format tag not supported");
        if (format.nChannels < 1 || format.nChannels > 2)
            return refuse(name, "channel count not supported");
        if (!readableAudio(format.wFormatTag, format.wBitsPerSample))
            return refuse(name, "bits per sample not supported");
        // Together with the limits on channels and sample size this bounds the staging buffer for
        // one block: at most 2 channels * 4 bytes * 768000 samples = 6144000 bytes.
        if (format.nSamplesPerSec < 1 || format.nSamplesPerSec > kMaxSampleRate)
            return refuse(name, "sample rate outside 1 to 768000");
        if (d.audio_sample_count < 0)
            return refuse(name, "negative sample count");
        info.flags |= kFlagAudio;
        info.sampleCount = d.audio_sample_count;
        info.formatTag = format.wFormatTag;
        info.channels = format.nChannels;
        info.sampleRate = int32_t(format.nSamplesPerSec);
        info.bitsPerSample = format.wBitsPerSample;
    }
    // The file, not the table, asks for the plugin's own time mapping, so the function's presence
    // is checked here, and timeToFrame can then call it without a test.
    if (d.flag & kInfoTimeToFrame) {
        if (!t.func_time_to_frame)
            return refuse(name, "own time mapping without func_time_to_frame");
        info.flags |= kFlagOwnTimeToFrame;
    }
    // Reached with neither flag when the file's kinds and the table's do not meet, such as a sound
    // file described by a video-only plugin.
    return (info.flags & (kFlagVideo | kFlagAudio)) != 0 || refuse(name, "neither video nor audio");
}

std::shared_ptr<Media::ImageBuffer> ExternalInputPlugin::ExternalInputFile::readVideo(int32_t frame)
{
    if (!(info.flags & kFlagVideo))
        throw System::Exception::make(kReadVideoPlace, "file is no video.");
    // The buffer is shared by the process, so its mutex stays held from sizing until the pixels
    // are converted. Released earlier, another read could overwrite them.
    Cache::VideoStagingBuffer& buffer = ReadBuffers::video();
    std::lock_guard lock(buffer.mutex);
    // The header and buffer size come from the checked format and dimensions in info, not from the
    // image size the plugin stated. The same header then tells convertFrom how the bytes are laid
    // out.
    Media::ImageBuffer::getBitmapInfoHeader(buffer.header, info.format, info.width, info.height);
    buffer.bytes.allocMemory(buffer.header.biSizeImage, 32);
    auto read = plugin.table.func_read_video;
    void* h = handle;
    void* bytes = buffer.bytes.data();
    plugin.locked([&] {
        plugin.call([&] { return read(h, frame, bytes); }, "table.func_read_video", kReadVideoPlace);
    });
    auto image = Media::ImageBuffer::makeShared(info.format, info.width, info.height);
    image->convertFrom(buffer.header, buffer.bytes.data(), buffer.header.biSizeImage);
    return image;
}

// Reads one second of sound: block n starts at sample n * sampleRate and is sampleRate samples
// long.
std::shared_ptr<Media::AudioBlockBuffer> ExternalInputPlugin::ExternalInputFile::readAudio(int32_t block)
{
    if (!(info.flags & kFlagAudio))
        throw System::Exception::make(kReadAudioPlace, "file is no audio.");
    Cache::AudioStagingBuffer& buffer = ReadBuffers::audio();
    std::lock_guard lock(buffer.mutex);
    buffer.formatTag = uint32_t(info.formatTag);
    buffer.sampleRate = uint32_t(info.sampleRate);
    buffer.bitsPerSample = uint32_t(info.bitsPerSample);
    buffer.channels = uint32_t(info.channels);
    // Whole bytes for one second: 2 channels of 16 bits at 48000 Hz take 2 * 2 * 48000 = 192000
    // bytes.
    const size_t size = size_t(info.channels) * size_t(info.bitsPerSample / 8) * size_t(info.sampleRate);
    buffer.bytes.allocMemory(size, 32);
    // Clearing first means that whatever the plugin does not write is silence, not the sound of an
    // earlier read.
    std::memset(buffer.bytes.data(), 0, size);
    // The start is counted in 64 bits; a block the plugin's 32-bit start cannot reach stays
    // silent instead of asking for a wrapped-around position.
    const int64_t start = int64_t(block) * info.sampleRate;
    // The end of the block must fit in 32 bits as well as its start. At 48000 Hz the last block
    // read is 44738, which starts at 2147424000; block 44739 stays silent.
    if (block >= 0 && start <= INT_MAX - info.sampleRate) {
        auto read = plugin.table.func_read_audio;
        void* h = handle;
        void* bytes = buffer.bytes.data();
        const int32_t length = info.sampleRate;
        plugin.locked([&] {
            plugin.call([&] { return read(h, int32_t(start), length, bytes); }, "table.func_read_audio", kReadAudioPlace);
        });
    }
    return std::make_shared<Media::AudioBlockBuffer>(buffer.bytes.data(), uint32_t(size), buffer.formatTag,
        buffer.bitsPerSample, buffer.channels);
}

// A file with its own mapping gets the plugin's answer as it is, without limiting it to the frame
// range. Otherwise the frame is computed from rate and scale and kept between 0 and the last
// frame.
int32_t ExternalInputPlugin::ExternalInputFile::timeToFrame(double seconds) const
{
    if (info.flags & kFlagOwnTimeToFrame) {
        auto map = plugin.table.func_time_to_frame;
        void* h = handle;
        return plugin.locked([&] {
            return plugin.call([&] { return map(h, seconds); }, "table.func_time_to_frame", kTimeToFramePlace);
        });
    }
    // A file with sound alone has no scale or frame count and answers 0, which also avoids
    // dividing by zero.
    if (info.scale <= 0 || info.frameCount <= 0)
        return 0;
    // At rate 30000 and scale 1001, 10 seconds give about 299.7 before nearestFrame is applied.
    const double r = System::nearestFrame(double(uint32_t(info.rate)) * seconds / double(uint32_t(info.scale)));
    // Written as a negated comparison so that NaN also ends here, together with zero and negative
    // times.
    if (!(r > 0))
        return 0;
    // The comparison is made in double before the cast, so a huge or infinite time becomes the
    // last frame instead of overflowing int32_t. With 300 frames, anything from 299 up gives 299.
    return r >= double(info.frameCount - 1) ? info.frameCount - 1 : int32_t(r);
}

} // namespace Plugin

