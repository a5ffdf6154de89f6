/*
 * Writes a finished scene as an uncompressed AVI with one video and one stereo audio stream, and
 * switches to the OpenDML layout once the file outgrows one RIFF segment. The plugin object holds
 * the settings and creates one job per output; the job's save() writes the headers, then a video
 * and an audio chunk per frame. Sizes, counts and indexes are not known at the start, so headers
 * go out with placeholders whose bytes and offsets are kept and rewritten whenever a segment ends.
 * All of this rests on one shared counter, position, the end of the data written so far: appending
 * moves it, patching must leave it alone and seek back to it.
 */
#include "plugin/AviFileWriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include "cache/CacheService.h"
#include "dialog/AviFileSaveDialog.h"
#include "media/ImageBuffer.h"
#include "platform/ui/Application.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/StartupTables.h"

namespace Plugin {
namespace {

// 24 bytes of index header plus 16 for each segment's entry; the full size is reserved up front
// because the header area cannot grow once frames follow it.
constexpr uint32_t kSuperIndexSize = 24 + 16 * AviFileSaveFile::kMaxSegments; // 1624
// Three 4-byte fields ("odml", "dmlh" and the length 248) plus the 248 bytes of content: 12 + 248
// = 260.
constexpr uint32_t kOdmlSize = 260;
constexpr uint32_t kAlignment = 2048;

// The put helpers store little-endian whatever the host's byte order, and do not grow the vector:
// it must already reach past the last byte stored.
void putU16(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

void putU64(std::vector<uint8_t>& bytes, size_t at, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

void putCode(std::vector<uint8_t>& bytes, size_t at, const char* code) { std::memcpy(&bytes[at], code, 4); }

// The name is what the settings store and videoFormatOf matches; the format number goes to the
// bitmap header, to the frame requests and to the switch in fillBlack.
struct VideoChoice {
    const char16_t* name;
    int32_t format;
};
// The settings dialog offers the first three; the 64-bit ones are set in the settings file.
constexpr VideoChoice kVideoChoices[] = {
    {u"RGB24bit", 88}, {u"RGBA32bit", 87}, {u"YUY2", 107}, {u"RGBA64bit(PA64)", 11}, {u"RGBA64bit(HF64)", 10},
};

// The size at which a RIFF segment ends. A run in automation may lower it, so that a test
// sees the OpenDML form of a file without writing two gigabytes.
uint64_t segmentLimit()
{
    const char* lowered = std::getenv("TARVOK2_AUTOMATION_AVI_SEGMENT_LIMIT");
    if (!lowered || !Platform::Application::automationMode())
        return AviFileSaveFile::kSegmentLimit;
    const unsigned long long value = std::strtoull(lowered, nullptr, 10);
    // The variable can only lower the limit. Text that is not a number parses as 0 and so leaves
    // the default in force, as does a value at or above it.
    return value > 0 && value < AviFileSaveFile::kSegmentLimit ? value : AviFileSaveFile::kSegmentLimit;
}

} // namespace

// ---- the writer -------------------------------------------------------------------------

AviFileSave::AviFileSave()
    : OutputPlugin(u"AVIファイル出力", System::FileName::makeFilterString(u"AVI File (*.avi)\0*.avi\0\0"),
          kFlagVideo | kFlagAudio | kFlagSetting)
{
}

// The keys are given the addresses of videoType and audioType, the same strings the dialog and
// createOutputFile use.
void AviFileSave::loadSettings(System::Config::Section& section)
{
    videoTypeKey = std::make_unique<System::Config::String>(section, "VideoType", &videoType, u"RGB24bit");
    audioTypeKey = std::make_unique<System::Config::String>(section, "AudioType", &audioType, u"PCM16bit");
}

std::shared_ptr<OutputFile> AviFileSave::createOutputFile(OutputFrameSource& source)
{
    // A path that was not chosen and a missing current scene both end here with no job, before any
    // file is opened.
    auto path = askSavePath(true, true);
    auto scene = path ? OutputFile::SceneInfo::current() : std::nullopt;
    if (!scene)
        return nullptr;
    return std::make_shared<AviFileSaveFile>(*scene, *path, source, videoType, audioType, segmentLimit());
}

void AviFileSave::showSetting()
{
    Dialog::AviFileSaveDialog dialog;
    dialog.title = name;
    dialog.show(strip ? strip->host->widget() : nullptr, videoType, audioType);
}

std::u16string AviFileSave::getSettingText() const { return u"Video: " + videoType + u" / Audio: " + audioType; }

// ---- the job ----------------------------------------------------------------------------

int32_t AviFileSaveFile::videoFormatOf(const std::u16string& videoType)
{
    for (const auto& choice : kVideoChoices)
        if (videoType == choice.name)
            return choice.format;
    // An unknown or outdated name falls back to the format of RGB24bit.
    return 88;
}

uint32_t AviFileSaveFile::audioTagOf(const std::u16string& audioType)
{
    // The second audio format name is the float one.
    return audioType == System::StartupTables::aviAudioFormatNames[1] ? Media::RawAudioBuffer::kFormatFloat
                                                                      : Media::RawAudioBuffer::kFormatPcm;
}

// blockAlign is computed from audioTag, and members are initialised in the order the class
// declares them, so audioTag must stay declared before blockAlign. Audio is stereo: 2 channels of
// 4 bytes make 8 for float, 2 of 2 bytes make 4 for PCM.
AviFileSaveFile::AviFileSaveFile(const SceneInfo& scene, std::u16string outputPath, OutputFrameSource& source,
    const std::u16string& videoType, const std::u16string& audioType, uint64_t limit)
    : OutputFile(scene, std::move(outputPath), true, source), format(videoFormatOf(videoType)),
      audioTag(audioTagOf(audioType)), blockAlign(audioTag == Media::RawAudioBuffer::kFormatFloat ? 8 : 4),
      segmentLimit(limit)
{
}

AviFileSaveFile::~AviFileSaveFile() = default;

// One object serves one save: the frame, sample and segment counters are not reset here. An abort
// is not a failure: the loop ends, and the frames written so far are indexed and committed as a
// shorter file.
bool AviFileSaveFile::save()
{
    Media::ImageBuffer::getBitmapInfoHeader(header, format, getScene().width, getScene().height);
    file.open(path, System::File::kWrite);
    // Frames of uncompressed video are written once and not read back soon.
    file.streamPastCache();
    position = writtenBack = 0;
    setVideoPrefetchDepth(kWriterDepth);
    setAudioPrefetchDepth(kWriterDepth);
    try {
        writeHeaders();
        const int32_t count = getFrameCount();
        for (int32_t i = 0; i < count && !isAborted(); ++i) {
            setProgress(i, count);
            writeFrame(getStartFrame() + i);
            writeAudio(getStartFrame() + i);
            // Comes before a possible segment change, so it covers the frame and audio just
            // appended.
            startWriteback();
            // No segment is opened after the last frame: it would stay empty.
            if (position - segmentStart >= segmentLimit && i + 1 < count && !isAborted())
                changeRiffChunk();
        }
        // After an abort this reports the frames really written, not the frames asked for.
        setProgress(framesWritten, count);
        finishSegment();
        file.commit();
    } catch (...) {
        // A file cut at the segment limit is whole up to there and kept; any other failure
        // leaves no partial file.
        if (segmentLimitReached)
            file.commit();
        file.close();
        throw;
    }
    return true;
}

// -- low-level writes

// The frames go to the device while later ones are made, rather than all in the final
// flush; in steps large enough for the device to take them in long runs.
void AviFileSaveFile::startWriteback()
{
    // 8 MiB, or 8388608 bytes; a shorter run waits for a later frame or for the commit.
    constexpr uint64_t kStep = 8u << 20;
    if (position - writtenBack < kStep)
        return;
    file.startWriteback(int64_t(writtenBack), int64_t(position - writtenBack));
    writtenBack = position;
}

// Everything appended must go through here. Patches call file.write directly, since counting them
// would shift every later offset.
void AviFileSaveFile::write(const void* data, size_t size)
{
    file.write(data, size);
    position += size;
}

void AviFileSaveFile::writeCode(const char* code) { write(code, 4); }

void AviFileSaveFile::writeU32(uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    write(bytes, 4);
}

// The list code is written first although it is the second argument. The returned offset is that
// of the type code, just past the size field, so the size endChunk computes includes the 4 bytes
// of the type, as RIFF requires.
uint64_t AviFileSaveFile::beginList(const char* type, const char* list)
{
    writeCode(list);
    writeU32(0);
    const uint64_t saved = position;
    writeCode(type);
    return saved;
}

uint64_t AviFileSaveFile::beginChunk(const char* code)
{
    writeCode(code);
    writeU32(0);
    return position;
}

// Takes the offset returned by beginList or beginChunk; the size field lies in the 4 bytes before
// it. Inner lists must be closed before outer ones, since the size runs up to the current end. No
// pad byte is added here: list contents are even because writeChunk pads.
void AviFileSaveFile::endChunk(uint64_t saved)
{
    const uint64_t end = position;
    const uint64_t size = end - saved;
    file.seek(int64_t(saved - 4));
    const uint32_t value = uint32_t(std::min<uint64_t>(size, std::numeric_limits<uint32_t>::max()));
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    file.write(bytes, 4);
    file.seek(int64_t(end));
}

void AviFileSaveFile::writeChunk(const char* code, const void* data, uint32_t size)
{
    writeCode(code);
    writeU32(size);
    if (size)
        write(data, size);
    // RIFF chunks start on even offsets. The pad byte is not part of the stored size: 5 bytes of
    // data take 8 + 5 + 1 = 14 in the file.
    if (size & 1) {
        const uint8_t pad = 0;
        write(&pad, 1);
    }
}

void AviFileSaveFile::writeJunkAlignment()
{
    // The 20 bytes are this chunk's 8-byte header and the 12-byte start of the "movi" list that
    // must follow directly, so that the first media chunk lands on a multiple of 2048. At position
    // 4000 the size is 2048 - 4020 % 2048 = 76, and 4000 + 8 + 76 + 12 = 4096.
    const uint32_t size = kAlignment - uint32_t((position + 20) % kAlignment);
    const std::vector<uint8_t> zeros(size, 0);
    writeChunk("JUNK", zeros.data(), size);
}

// Here saved is the offset of a chunk's content, so its code lies 8 bytes earlier. The size field
// between them is kept, which lets a "JUNK" placeholder become a real chunk in place.
void AviFileSaveFile::rename(uint64_t saved, const char* code)
{
    file.seek(int64_t(saved - 8));
    file.write(code, 4);
    file.seek(int64_t(position));
}

// Overwrites a header block in place. The patch must keep the length it was reserved with, or it
// would run into the chunk behind it.
void AviFileSaveFile::rewrite(const Patch& patch)
{
    file.seek(int64_t(patch.position));
    file.write(patch.bytes.data(), patch.bytes.size());
    file.seek(int64_t(position));
}

// -- headers

void AviFileSaveFile::writeHeaders()
{
    const SceneInfo& scene = getScene();
    riffPos = beginList("AVI ", "RIFF");
    hdrlPos = beginList("hdrl", "LIST");

    avih.bytes.assign(56, 0);
    // In 64 bits: a large scale times a million overflows 32.
    const uint64_t perFrame = scene.rate > 0 ? uint64_t(uint32_t(scene.scale)) * 1000000u / uint64_t(scene.rate) : 0;
    putU32(avih.bytes, 0, uint32_t(std::min<uint64_t>(perFrame, std::numeric_limits<uint32_t>::max())));
    putU32(avih.bytes, 12, 0x810);
    putU32(avih.bytes, 24, 2);
    putU32(avih.bytes, 32, uint32_t(scene.width));
    putU32(avih.bytes, 36, uint32_t(scene.height));
    writeCode("avih");
    writeU32(56);
    // Taken after the code and size are written, so the patch covers the content alone; the stream
    // headers below do the same.
    avih.position = position;
    write(avih.bytes.data(), 56);

    // Video stream.
    const uint64_t videoStrl = beginList("strl", "LIST");
    videoStrh.bytes.assign(64, 0);
    putCode(videoStrh.bytes, 0, "vids");
    putU32(videoStrh.bytes, 4, header.biCompression);
    putU32(videoStrh.bytes, 20, uint32_t(scene.scale));
    putU32(videoStrh.bytes, 24, uint32_t(scene.rate));
    putU32(videoStrh.bytes, 56, uint32_t(scene.width));
    putU32(videoStrh.bytes, 60, uint32_t(scene.height));
    writeCode("strh");
    writeU32(64);
    videoStrh.position = position;
    write(videoStrh.bytes.data(), 64);
    writeChunk("strf", &header, sizeof(header));
    videoSuper.bytes.assign(kSuperIndexSize, 0);
    putU16(videoSuper.bytes, 0, 4);
    putCode(videoSuper.bytes, 8, "00db");
    // The space goes out as "JUNK", which readers skip, while the index itself is built in
    // videoSuper.bytes. It becomes "indx" only if a second segment is needed; a file of one
    // segment keeps the filler. The size is even, so no pad byte upsets the subtraction below.
    writeChunk("JUNK", std::vector<uint8_t>(kSuperIndexSize, 0).data(), kSuperIndexSize);
    videoSuper.position = position - kSuperIndexSize;
    endChunk(videoStrl);

    // Audio stream.
    const uint64_t audioStrl = beginList("strl", "LIST");
    audioStrh.bytes.assign(64, 0);
    putCode(audioStrh.bytes, 0, "auds");
    putU32(audioStrh.bytes, 4, audioTag);
    // Rate divided by scale gives samples per second: PCM at 48000 Hz stores 192000 and 4. The
    // stream length is therefore counted in samples, as updateHeaders writes it.
    putU32(audioStrh.bytes, 20, blockAlign);
    putU32(audioStrh.bytes, 24, blockAlign * uint32_t(scene.audioRate));
    putU32(audioStrh.bytes, 44, blockAlign);
    writeCode("strh");
    writeU32(64);
    audioStrh.position = position;
    write(audioStrh.bytes.data(), 64);
    std::vector<uint8_t> waveFormat(18, 0);
    putU16(waveFormat, 0, uint16_t(audioTag));
    putU16(waveFormat, 2, 2);
    putU32(waveFormat, 4, uint32_t(scene.audioRate));
    putU32(waveFormat, 8, blockAlign * uint32_t(scene.audioRate));
    putU16(waveFormat, 12, uint16_t(blockAlign));
    // Bits per sample of one channel: 4 / 2 * 8 = 16 for PCM, 8 / 2 * 8 = 32 for float.
    putU16(waveFormat, 14, uint16_t(blockAlign / 2 * 8));
    writeChunk("strf", waveFormat.data(), 18);
    audioSuper.bytes.assign(kSuperIndexSize, 0);
    putU16(audioSuper.bytes, 0, 4);
    putCode(audioSuper.bytes, 8, "01wb");
    writeChunk("JUNK", std::vector<uint8_t>(kSuperIndexSize, 0).data(), kSuperIndexSize);
    audioSuper.position = position - kSuperIndexSize;
    endChunk(audioStrl);

    // Room for the OpenDML header list.
    odml.bytes.assign(kOdmlSize, 0);
    putCode(odml.bytes, 0, "odml");
    putCode(odml.bytes, 4, "dmlh");
    putU32(odml.bytes, 8, 248);
    writeChunk("JUNK", std::vector<uint8_t>(kOdmlSize, 0).data(), kOdmlSize);
    odml.position = position - kOdmlSize;
    endChunk(hdrlPos);

    writeJunkAlignment();
    moviPos = beginList("movi", "LIST");
    index.clear();
    // Two entries per frame, one of video and one of audio; merely a reservation to spare
    // reallocations.
    index.reserve(size_t(scene.lastFrame + 1) * 2);
}

// -- media

void AviFileSaveFile::fillBlack(uint8_t* bytes, size_t size) const
{
    // Zero is already black for the RGB formats, so those cases only have to set alpha; YUY2 needs
    // every byte replaced.
    std::memset(bytes, 0, size);
    switch (format) {
    case 87: // opaque black
        for (size_t i = 3; i < size; i += 4)
            bytes[i] = 0xFF;
        break;
    case 107: // Y 16, U and V 128
        for (size_t i = 0; i + 1 < size; i += 2) {
            bytes[i] = 16;
            bytes[i + 1] = 128;
        }
        break;
    case 11: // 16-bit alpha of one
        for (size_t i = 6; i + 1 < size; i += 8)
            bytes[i] = bytes[i + 1] = 0xFF;
        break;
    case 10: // half-float alpha of one
        for (size_t i = 6; i + 1 < size; i += 8) {
            bytes[i] = 0x00;
            bytes[i + 1] = 0x3C;
        }
        break;
    default:
        break;
    }
}

// Writes exactly one chunk and one index entry per call, whether or not the frame rendered. The
// counts in finishSegment and the sync with the audio depend on that.
void AviFileSaveFile::writeFrame(int32_t frame)
{
    const uint32_t size = header.biSizeImage;
    auto image = getVideoFrame(frame, format, 1);
    // The stream header fixes one size for all frames, so a picture of other dimensions is treated
    // like one that failed to render.
    if (image && (image->width() != header.biWidth || image->height() != header.biHeight))
        image.reset();
    auto write = [&](System::AlignedBuffer& bytes) {
        bytes.allocMemory(size);
        bool converted = image && image->convertTo(header, bytes.data(), size);
        if (converted) {
            // The picture is kept rather than its converted bytes, as the buffer is overwritten by
            // each frame; a repeat converts it again.
            lastImage = image;
        } else {
            // The file keeps its timing: the last picture again, black before the first.
            if (!warnedVideo)
                System::Log::warn("Plugin::AviFileSaveFile::save",
                    "video frame %d could not be rendered; the previous picture is repeated.", frame);
            warnedVideo = true;
            converted = lastImage && lastImage->convertTo(header, bytes.data(), size);
            if (!converted)
                fillBlack(bytes.data(), size);
        }
        // Recorded before the chunk is written, so the position is that of the chunk's header.
        // Both index writers count on this.
        index.push_back({position, size, 0});
        maxVideoChunk = std::max(maxVideoChunk, size);
        ++framesWritten;
        writeChunk("00db", bytes.data(), size);
    };
    if (auto* cache = Cache::CacheService::get()) {
        // The buffer is shared, so the lock is held through conversion and the file write;
        // released earlier, the bytes could change before they reach the file.
        std::lock_guard lock(cache->videoWriteBuffer.mutex);
        cache->videoWriteBuffer.header = header;
        write(cache->videoWriteBuffer.bytes);
    } else {
        write(ownBuffer);
    }
}

void AviFileSaveFile::writeAudio(int32_t frame)
{
    auto audio = getAudioFrame(frame, audioTag);
    // Besides the format, the data must really hold the samples it claims, because the write below
    // takes samples * blockAlign bytes from it.
    if (!audio || audio->formatTag != audioTag || audio->blockAlign != blockAlign ||
        audio->data.size() < size_t(audio->samples) * blockAlign) {
        if (!warnedAudio)
            System::Log::warn("Plugin::AviFileSaveFile::save", "audio of frame %d could not be rendered; silence is written.", frame);
        warnedAudio = true;
        audio = makeSilence(frame, audioTag);
    }
    const uint32_t bytes = audio->samples * blockAlign;
    index.push_back({position, bytes, 1});
    maxAudioChunk = std::max(maxAudioChunk, bytes);
    // Silence counts as well, so the stream length matches what the file holds.
    samplesWritten += audio->samples;
    writeChunk("01wb", audio->data.data(), bytes);
}

// -- segments and indexes

void AviFileSaveFile::changeRiffChunk()
{
    // Must be set before finishSegment: that call then gives the segment being closed its standard
    // indexes and, for the first one, turns the placeholders into OpenDML headers.
    openDml = true;
    finishSegment();
    ++segmentCount;
    // The new segment counts from here: its size, its frames and samples, and an empty index, as
    // index offsets are relative to their own "movi" list.
    segmentStart = position;
    segmentFrames = framesWritten;
    segmentSamples = samplesWritten;
    index.clear();
    // Thrown only after the last allowed segment has been closed and the headers updated, which is
    // why save() can keep the file.
    if (segmentCount >= kMaxSegments) {
        segmentLimitReached = true;
        throw System::Exception::make("Plugin::AviFileSaveFile::changeRiffChunk", "exceeded super index entry max.");
    }
    riffPos = beginList("AVIX", "RIFF");
    writeJunkAlignment();
    moviPos = beginList("movi", "LIST");
}

// The order matters: standard indexes belong inside the "movi" list, so they come before it is
// closed, while "idx1" follows that list but still lies inside the RIFF chunk.
void AviFileSaveFile::finishSegment()
{
    if (openDml) {
        if (segmentCount == 0) {
            rename(videoSuper.position, "indx");
            rename(audioSuper.position, "indx");
        }
        // Each frame adds one video entry, so the frames of this segment are its video entries and
        // the rest of the index is audio.
        const uint32_t videoEntries = uint32_t(framesWritten - segmentFrames);
        const uint32_t audioEntries = uint32_t(index.size()) - videoEntries;
        writeStandardIndex("ix00", videoEntries, videoEntries, 0, videoSuper);
        // The audio duration is in samples, not chunks, to match the rate and scale of its stream
        // header.
        writeStandardIndex("ix01", uint32_t(samplesWritten - segmentSamples), audioEntries, 1, audioSuper);
    }
    endChunk(moviPos);
    if (segmentCount == 0)
        writeIdx1();
    endChunk(riffPos);
    updateHeaders();
}

void AviFileSaveFile::writeStandardIndex(const char* code, uint32_t duration, uint32_t entries, uint16_t stream,
    Patch& super)
{
    // The number of entries in use is kept only in the index bytes themselves, so it is read back
    // from there.
    const uint32_t used = uint32_t(super.bytes[4]) | uint32_t(super.bytes[5]) << 8 | uint32_t(super.bytes[6]) << 16 |
                          uint32_t(super.bytes[7]) << 24;
    if (used < uint32_t(kMaxSegments)) {
        const size_t at = 24 + size_t(used) * 16;
        // The index chunk is written further down, so position is still the offset its header will
        // get. The super index holds 64-bit offsets from the start of the file, and so reaches
        // segments past 4 GB.
        putU64(super.bytes, at, position);
        putU32(super.bytes, at + 8, 24 + 8 * entries);
        putU32(super.bytes, at + 12, duration);
        putU32(super.bytes, 4, used + 1);
        rewrite(super);
    }
    const uint64_t base = moviPos + 4;
    std::vector<uint8_t> chunk(24 + size_t(entries) * 8, 0);
    putU16(chunk, 0, 2);
    chunk[3] = 1;
    putU32(chunk, 4, entries);
    putCode(chunk, 8, stream == 0 ? "00db" : "01wb");
    putU64(chunk, 12, base);
    size_t at = 24;
    for (const IndexEntry& entry : index) {
        if (entry.stream != stream || at >= chunk.size())
            continue;
        // Standard index offsets point at the data, past the 8-byte chunk header. With "movi" at
        // 4092 the base is 4096, and a first chunk at 4096 gets 4096 - 4096 + 8 = 8. The 32 bits
        // suffice because the base moves with each segment.
        putU32(chunk, at, uint32_t(entry.position - base + 8));
        putU32(chunk, at + 4, entry.size);
        at += 8;
    }
    writeChunk(code, chunk.data(), uint32_t(chunk.size()));
}

void AviFileSaveFile::writeIdx1()
{
    std::vector<uint8_t> entries(index.size() * 16, 0);
    for (size_t i = 0; i < index.size(); ++i) {
        putCode(entries, i * 16, index[i].stream == 1 ? "01wb" : "00db");
        putU32(entries, i * 16 + 4, 0x10);
        // Here the offset is that of the chunk's header, counted from the "movi" code: with that
        // code at 4092, a chunk at 4096 gets 4.
        putU32(entries, i * 16 + 8, uint32_t(index[i].position - moviPos));
        putU32(entries, i * 16 + 12, index[i].size);
    }
    writeChunk("idx1", entries.data(), uint32_t(entries.size()));
}

// Runs at the end of every segment, so the headers agree with the data even when no further
// segment can be opened.
void AviFileSaveFile::updateHeaders()
{
    // The main header keeps the frame count of the first segment alone; the total over all
    // segments goes into the OpenDML header and the stream headers.
    if (segmentCount == 0) {
        putU32(avih.bytes, 16, uint32_t(framesWritten));
        rewrite(avih);
    }
    if (openDml) {
        // The placeholder turns into a list once, with the first segment; later calls only refresh
        // the total.
        if (segmentCount == 0)
            rename(odml.position, "LIST");
        putU32(odml.bytes, 12, uint32_t(framesWritten));
        rewrite(odml);
    }
    putU32(videoStrh.bytes, 32, uint32_t(framesWritten));
    putU32(videoStrh.bytes, 36, maxVideoChunk);
    rewrite(videoStrh);
    putU32(audioStrh.bytes, 32, uint32_t(samplesWritten));
    putU32(audioStrh.bytes, 36, maxAudioChunk);
    rewrite(audioStrh);
}

} // namespace Plugin
