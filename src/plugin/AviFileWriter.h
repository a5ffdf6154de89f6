#pragma once
// The built-in AVI writer: uncompressed frames (24-bit or 32-bit RGB, YUY2, or the two
// 64-bit formats) and interleaved stereo PCM, one video and one audio chunk per frame. A
// file stays plain AVI with an "idx1" index until its first RIFF segment reaches the
// segment limit (0x7E000000 bytes); from there it continues as OpenDML: "AVIX" segments
// with standard indexes, super indexes in "indx" and the "odml" header, at most 100
// segments. Every media chunk list starts on a 2048-byte boundary.
//
// The file is written beside the target under a temporary name and renamed when it is
// complete (a cancelled export is complete with the frames written); a failure removes it,
// so an older file of that name stays.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/BitmapInfoHeader.h"
#include "media/ImageBuffer.h"
#include "plugin/OutputPlugin.h"
#include "system/AlignedBuffer.h"
#include "system/File.h"

namespace Plugin {

class AviFileSave : public OutputPlugin {
public:
    AviFileSave();
    std::shared_ptr<OutputFile> createOutputFile(OutputFrameSource& source) override;
    void showSetting() override;
    std::u16string getSettingText() const override;
    void loadSettings(System::Config::Section& section) override;

    std::u16string videoType = u"RGB24bit";
    std::u16string audioType = u"PCM16bit";

private:
    std::unique_ptr<System::Config::String> videoTypeKey;
    std::unique_ptr<System::Config::String> audioTypeKey;
};

class AviFileSaveFile : public OutputFile {
public:
    static constexpr uint64_t kSegmentLimit = 0x7E000000;
    static constexpr int32_t kMaxSegments = 100;

    // The frame format (DXGI number) and audio tag of the setting texts.
    static int32_t videoFormatOf(const std::u16string& videoType);
    static uint32_t audioTagOf(const std::u16string& audioType);

    AviFileSaveFile(const SceneInfo& scene, std::u16string path, OutputFrameSource& source,
        const std::u16string& videoType, const std::u16string& audioType, uint64_t segmentLimit = kSegmentLimit);
    ~AviFileSaveFile() override;

    bool save() override;

private:
    struct IndexEntry {
        uint64_t position; // of the chunk header
        uint32_t size;
        uint16_t stream;   // 0 video, 1 audio
    };
    // A header kept in memory and rewritten in place.
    struct Patch {
        uint64_t position = 0; // of the data
        std::vector<uint8_t> bytes;
    };

    void writeHeaders();
    void writeFrame(int32_t frame);
    void writeAudio(int32_t frame);
    void changeRiffChunk();
    void finishSegment();
    void writeStandardIndex(const char* code, uint32_t duration, uint32_t entries, uint16_t stream, Patch& super);
    void writeIdx1();
    void updateHeaders();

    void startWriteback();
    void write(const void* data, size_t size);
    void writeCode(const char* code);
    void writeU32(uint32_t value);
    uint64_t beginList(const char* type, const char* list);
    uint64_t beginChunk(const char* code);
    void endChunk(uint64_t saved);
    void writeChunk(const char* code, const void* data, uint32_t size);
    void writeJunkAlignment();
    void rename(uint64_t saved, const char* code);
    void rewrite(const Patch& patch);
    void fillBlack(uint8_t* bytes, size_t size) const;

    int32_t format;
    uint32_t audioTag;
    uint32_t blockAlign;
    uint64_t segmentLimit;
    Media::BitmapInfoHeader header{};

    System::File file;
    uint64_t position = 0;
    uint64_t writtenBack = 0; // the device has been asked for the bytes up to here
    uint64_t riffPos = 0, hdrlPos = 0, moviPos = 0;
    Patch avih, videoStrh, audioStrh, odml, videoSuper, audioSuper;
    std::vector<IndexEntry> index;
    int32_t segmentCount = 0;
    uint64_t segmentStart = 0;
    int32_t segmentFrames = 0;   // frames written before this segment
    int64_t segmentSamples = 0;  // audio sample frames written before this segment
    bool openDml = false;
    bool segmentLimitReached = false;
    int32_t framesWritten = 0;
    int64_t samplesWritten = 0;
    uint32_t maxVideoChunk = 0;
    uint32_t maxAudioChunk = 0;
    // The last picture written, repeated where a picture is missing (black at first).
    std::shared_ptr<Media::ImageBuffer> lastImage;
    // Frame bytes when there is no cache service's staging buffer (tools, tests).
    System::AlignedBuffer ownBuffer;
    bool warnedVideo = false;
    bool warnedAudio = false;
};

} // namespace Plugin
